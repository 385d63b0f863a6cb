#pragma once

// Profile notifications: the profile manager is the subject, the pages that
// write hardware (Overclocking, Voltages) are its observers.
namespace Orlo_Utility {

class IObserver {
 public:
  virtual ~IObserver() = default;
  // A profile file was read into the store: take the values from the store
  // and apply them to the hardware.
  virtual void OnProfileLoaded() = 0;
  // Apply what is shown to the hardware (and so to the store).
  virtual void OnApply() = 0;
  // The system is about to suspend: show the stored values again without
  // applying them.
  virtual void OnSuspend() = 0;
};

class ISubject {
 public:
  virtual ~ISubject() = default;
  // Appends the observer (not owned); one attached twice is held twice.
  virtual void Attach(IObserver* observer) = 0;
  // Removes the first entry that is this observer; nothing when absent.
  virtual void Detach(IObserver* observer) = 0;
  // Each observer in order: OnProfileLoaded when `profile_loaded`,
  // otherwise OnApply (unless the board is one whose unforced applies are
  // skipped and `force` is false).
  virtual void Notify(bool profile_loaded, bool force) = 0;
  // OnSuspend of each observer in order.
  virtual void NotifySuspend() = 0;
};

}  // namespace Orlo_Utility
