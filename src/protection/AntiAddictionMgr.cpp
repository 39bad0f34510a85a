#include "protection/AntiAddictionMgr.h"

AntiAddictionMgr* AntiAddictionMgr::instance = nullptr;
