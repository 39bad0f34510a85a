// A file planted into the tutorial folder by tests/CMakeLists.txt: it calls the ads pacing, which
// only the interface folder below it may use. It links (the interface library brings the ads
// along); tools/check-links.py must report it.
class ADSStateManager {
 public:
  static ADSStateManager* Instance();
};

void* PlantedTutorialCall() { return ADSStateManager::Instance(); }
