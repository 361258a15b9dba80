// DeviceInfo: what kind of device the game runs on. The desktop build plays as a phone with --touch,
// the settings file's "touch", or a scenario's "mobile".
#pragma once

namespace rb {

class DeviceInfo {
 public:
  DeviceInfo() = default;
  explicit DeviceInfo(bool mobile) : mobileDevice(mobile) {}
  virtual ~DeviceInfo();

  // True on phones and tablets: the touch controls, a free cursor.
  virtual bool IsMobile() const { return mobileDevice; }
  void SetMobile(bool mobile) { mobileDevice = mobile; }

 private:
  bool mobileDevice = false;
};

}  // namespace rb
