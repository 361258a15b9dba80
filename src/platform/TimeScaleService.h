// TimeScaleService: the game's time scale (0 frozen, 1 normal) as the platform offers it. It is the
// engine's own time scale, not a copy: whatever sets the engine's scale directly (the menu's first
// frame, the console) is what the service reports, so the two can never drift apart. An advertisement
// holds the clock on top of the scale (Time::SetHold) without changing it.
#pragma once

namespace rb {

class Log;
class Time;

class TimeScaleService {
 public:
  TimeScaleService(Time& time, Log& log) : time(time), log(log) {}

  // Negative values freeze (0). A value that is not a finite number is refused with a warning, so a
  // bad slider or script cannot poison the clocks.
  void SetScale(float scale);
  float GetScale() const;
  // Whether the platform holds the game on its own (an advertisement), whatever the scale says.
  bool Held() const;

 private:
  Time& time;
  Log& log;
};

}  // namespace rb
