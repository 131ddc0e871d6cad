#pragma once

// The reminder agent ("corvane-quoma --reminder-agent"): delivers the program's scheduled
// reminders from the same toast store while the program does not run. The two agree through the
// program's single-instance lock: the program holds it for as long as it runs and delivers itself;
// the agent takes it for the moment it changes the store, so it stays quiet while the program runs
// and a reminder leaves the schedule in exactly one of them. The agent sleeps until the earliest
// reminder with a wall-clock deadline (at most a minute, so that a changed store or setting is
// seen), and looks again when the system clock is set, after a resume from suspend and when the
// program ends.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "src/platform/desktop_notifier.hpp"
#include "src/platform/resume_watch.hpp"
#include "src/platform/wall_clock_timer.hpp"
#include "src/reminders/toast_scheduler.hpp"
#include "src/reminders/toast_store.hpp"

namespace quoma::reminders {

class ReminderAgent {
 public:
  struct Parts {
    ToastStore& store;
    platform::Notifier& notifier;
    WallClock clock;
    std::string instance_folder;                            // the program's single-instance folder
    std::function<bool()> still_wanted;                     // the setting is still on
    std::function<void(const std::string& launch)> launch;  // opens the program on a link
    std::function<void()> quit;
    // Opens the program after a notification's "Complete" button left an item for it.
    std::function<void()> completed;
  };

  explicit ReminderAgent(Parts parts);
  ReminderAgent(const ReminderAgent&) = delete;
  ReminderAgent& operator=(const ReminderAgent&) = delete;

  // Listens to clicks and resumes, and takes its first look.
  void start();
  // Looks at the clock: ends when the setting went off, delivers what is due unless the program
  // runs, and sets the next deadline.
  void wake();

 private:
  // Waits on a thread of its own for the running program to end, then wakes the agent.
  void watch_program();

  Parts parts_;
  ToastScheduler scheduler_;
  platform::WallClockTimer timer_;
  platform::ResumeWatch resume_;
  std::atomic<bool> watching_{false};
  // Lets a watcher that outlives the agent (a test's agent) find it gone.
  std::shared_ptr<ReminderAgent*> alive_ = std::make_shared<ReminderAgent*>(this);
};

}  // namespace quoma::reminders
