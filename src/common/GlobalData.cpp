/*
 * Looks configuration texts up in a static map whose keys carry a "json/" prefix, so callers pass
 * the bare file name.
 */
#include "common/GlobalData.h"

#include <spdlog/spdlog.h>

std::string GlobalData::resUrl;
int32_t GlobalData::allowMinVerGameJson = 1;
std::map<std::string, std::string> GlobalData::commonJson;

std::string GlobalData::getCommonJsonContent(const std::string& fileName) {
  auto it = commonJson.find("json/" + fileName);
  if (it != commonJson.end()) return it->second;
  spdlog::error("json 包里，没有====" + fileName + "====这个文件");
  return {};
}
