/*
 * Lets std::unique_ptr own libheif's C objects, so that every way out of a scope frees them;
 * unique_ptr does not call a deleter for a null pointer.
 */
#pragma once

#include <libheif/heif.h>

#include <memory>

// Owning pointers to libheif's objects, released with libheif's own calls.
struct HeifContextDeleter
{
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HeifHandleDeleter
{
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct HeifImageDeleter
{
    void operator()(heif_image *i) const { heif_image_release(i); }
};
using HeifContextPtr = std::unique_ptr<heif_context, HeifContextDeleter>;
using HeifHandlePtr = std::unique_ptr<heif_image_handle, HeifHandleDeleter>;
using HeifImagePtr = std::unique_ptr<heif_image, HeifImageDeleter>;
