#pragma once
#include <string>

// What the game asks of the host activity and the maker's native support library.
// On Android these are static methods of the Java class kAndroidClass; on this desktop
// build the answers come from the build settings.
class CommonUtils {
 public:
  static constexpr const char* kAndroidClass = "com.vantoro.tools.CommonUtils";
  static constexpr const char* kGetChannelName = "getChannelName";  // (activity, key) -> String
  static constexpr const char* kGetVersionCode = "getVersionCode";  // (context) -> int
  static constexpr const char* kGetVerName = "getVerName";          // () -> String
  static constexpr const char* kVibrator = "vibrator";              // (context, long ms)

  static std::string GetChannelName(const std::string& channelKey);
  static int GetVerCode();
  static std::string GetVerName();
  static void Vibrator(long millisecond);
  static void SendEmail(const std::string& recipients, const std::string& subjects, const std::string& productName);
};

// Methods of the current activity.
class AndroidNativeCode {
 public:
  static constexpr const char* kOnPermissionGranted = "onPermissionGranted";
  static constexpr const char* kGetPackageName = "getPackageName";
  static void PermissionGranted();
  static std::string getPackageName();
};

// Caches the host's answers for the rest of the run.
class PlatformFun {
 public:
  static int GetVerCode();
  static std::string GetVerName();
  static std::string GetChannelName();
  // Forget the cached answers (tests).
  static void ResetCache();
};
