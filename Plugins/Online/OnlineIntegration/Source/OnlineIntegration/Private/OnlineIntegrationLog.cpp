/*
 * Gives the plugin's three log categories their single definitions.
 */
#include "OnlineIntegrationLog.h"

DEFINE_LOG_CATEGORY(LogOnlineIntegration);
DEFINE_LOG_CATEGORY(LogCommonUser);
DEFINE_LOG_CATEGORY(LogCommonSession);
