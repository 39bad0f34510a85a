/*
 * Hashes text by handing it straight to the engine's MD5 helper.
 */
#include "content/CFunc.h"

#include "engine/core/Md5.h"

std::string CFunc::CommonMD5(std::string_view str) { return eng::md5Hex(str); }
