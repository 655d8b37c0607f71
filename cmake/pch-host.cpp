// The source of a precompiled-header host target (cmake/LightBuild.cmake):
// the target exists only to make the header the others reuse.
