#pragma once
#include <functional>
#include <string>

namespace eng {

// Facts about the device and the few things the system does for the game.
class Device {
 public:
  virtual ~Device() = default;
  // System language identifier, such as "ChineseSimplified" or "English".
  virtual std::string systemLanguage() const = 0;
  virtual int systemMemoryMB() const = 0;
  virtual int graphicsMemoryMB() const = 0;
  // Physical screen (window) size in pixels.
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  // Opens a web page or a "mailto:" link with the system; false when nothing could open it.
  virtual bool openUrl(const std::string& url) = 0;
  virtual void vibrate(int milliseconds) = 0;
  // Asks the app to quit after the current frame.
  virtual void quit() = 0;
  virtual bool quitRequested() const = 0;
  // Called on the main thread when the app loses (false) or regains (true) focus.
  std::function<void(bool)> onFocusChanged;
};

}  // namespace eng
