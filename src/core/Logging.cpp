/*
 * Defines the declared categories; QtWarningMsg leaves debug and info messages off at first, and
 * the quoted names are what logging rules match.
 */
#include "core/Logging.h"

Q_LOGGING_CATEGORY(lcCore, "qiro.core", QtWarningMsg)
Q_LOGGING_CATEGORY(lcImaging, "qiro.imaging", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "qiro.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCatalog, "qiro.catalog", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAnalytics, "qiro.analytics", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUpdate, "qiro.update", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEngine, "qiro.engine", QtWarningMsg)
Q_LOGGING_CATEGORY(lcViews, "qiro.views", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "qiro.app", QtWarningMsg)
