#include "common/GlobalData.h"

#include "common/GameData.h"

#include <spdlog/spdlog.h>

namespace {
GlobalData* g_current = nullptr;
}

GlobalData* CurrentGameData() { return g_current; }
void SetCurrentGameData(GlobalData* data) { g_current = data; }

std::string GlobalData::resUrl;
int32_t GlobalData::allowMinVerGameJson = 1;
std::map<std::string, std::string> GlobalData::commonJson;

std::string GlobalData::getCommonJsonContent(const std::string& fileName) {
  auto it = commonJson.find("json/" + fileName);
  if (it != commonJson.end()) return it->second;
  spdlog::error("json 包里，没有====" + fileName + "====这个文件");
  return {};
}
