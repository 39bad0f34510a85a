// A file planted into the common folder by tests/CMakeLists.txt, built twice: calling only what
// common may use it links; calling the board (which defines InitGameData) it must not.
#include "common/GameData.h"
#include "engine/core/Clock.h"

class GlobalData;

#ifdef PLANTED_CALL_UP
// Declared here, as a back door would be: the definition lives in board/.
void InitGameData(GlobalData& data);
#endif

long long PlantedCall(GlobalData& data) {
#ifdef PLANTED_CALL_UP
  InitGameData(data);
#endif
  SetCurrentGameData(&data);
  return eng::deviceLocalMillis();
}
