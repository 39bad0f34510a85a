#include "shell/GlobalData.h"

void GlobalData::Init() {
  // Item catalogue, board data and player data are created here, in that order.
}
