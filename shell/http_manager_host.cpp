// Nothing left to build here: see shell/http_manager_host.h.
#include "shell/http_manager_host.h"
