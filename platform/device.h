// What the features ask of the device: its locale (language_COUNTRY, e.g. "es_ES"),
// the screen size in pixels and the platform's name. Not the screen itself: the
// player tells DesktopDevice its window size. Forms: DesktopDevice and FakeDevice.
#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace Terrace {

class Device {
 public:
  virtual ~Device() = default;
  // Language code, underscore, country code ("es_ES"); just the language ("de") when
  // the system names no country.
  virtual std::string Locale() const = 0;
  virtual int ScreenWidth() const = 0;   // pixels
  virtual int ScreenHeight() const = 0;  // pixels
  virtual std::string PlatformName() const = 0;  // "Linux", "Android"
};

// The locale of a POSIX locale name such as "es_ES.UTF-8@euro" or "pt-BR":
// "es_ES", "pt_BR"; "C", "POSIX" and "" give "en_US".
std::string LocaleFromPosixName(std::string_view name);

// The desktop: the locale from LC_ALL, else LC_MESSAGES, else LANG (the first that is
// set and not empty), read once at construction.
class DesktopDevice final : public Device {
 public:
  explicit DesktopDevice(const Environment& environment);
  DesktopDevice();  // this process's environment

  std::string Locale() const override { return locale_; }
  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }
  std::string PlatformName() const override { return platformName_; }

  // The player reports its window (or off-screen surface) size.
  void SetScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // The host bridge reports "Android" when a host stand-in is attached.
  void SetPlatformName(std::string name) { platformName_ = std::move(name); }

 private:
  std::string locale_;
  int width_ = 1080, height_ = 1920;  // a typical phone in portrait until told otherwise
  std::string platformName_ = "Linux";
};

// For tests: every value settable.
class FakeDevice final : public Device {
 public:
  std::string Locale() const override { return locale; }
  int ScreenWidth() const override { return width; }
  int ScreenHeight() const override { return height; }
  std::string PlatformName() const override { return platformName; }

  std::string locale = "en_US";
  int width = 1080, height = 1920;
  std::string platformName = "Android";
};

}  // namespace Terrace
