/*
 * Installs the hotkeys by trying each key source factory in turn until one starts. The source's
 * events go through a fresh Decoder, and each action is posted as a message to the registered main
 * dialog or processes page. The window targets and the factory list are globals, each under its
 * own mutex, so setters and the source's thread can run at once.
 */
#include "app/hotkeys/keyboard_hook.h"

#include <mutex>
#include <utility>

namespace Tamber_GUI::Hotkeys {
namespace {

std::mutex g_targets_lock;
Tamber_UI::WindowHandle g_main_dialog;
Tamber_UI::WindowHandle g_processes_page;

std::mutex g_sources_lock;
std::vector<KeySourceFactory> g_sources;

}  // namespace

void SetMainDialog(Tamber_UI::WindowHandle dialog) {
  std::lock_guard<std::mutex> guard(g_targets_lock);
  g_main_dialog = std::move(dialog);
}

void SetProcessesPage(Tamber_UI::WindowHandle page) {
  std::lock_guard<std::mutex> guard(g_targets_lock);
  g_processes_page = std::move(page);
}

void PostAction(const Action& action) {
  Tamber_UI::WindowHandle main_dialog, processes_page;
  {
    std::lock_guard<std::mutex> guard(g_targets_lock);
    // Handles are copied under the lock and posted outside it.
    main_dialog = g_main_dialog;
    processes_page = g_processes_page;
  }
  switch (action.kind) {
    case ActionKind::LoadProfile:
      main_dialog.PostMessage(WM_LOAD_PROFILE_HOTKEY, static_cast<Tamber_UI::WPARAM>(action.value));
      break;
    case ActionKind::ApplyAffinitySlot:
      processes_page.PostMessage(WM_AFFINITY_HOTKEY, static_cast<Tamber_UI::WPARAM>(action.value));
      break;
    case ActionKind::CaptureScreen:
      main_dialog.PostMessage(Tamber_UI::WM_COMMAND, ID_CAPTURE_HOTKEY);
      break;
  }
}

std::vector<KeySourceFactory> DefaultKeySources() { return {MakeEvdevKeySource, MakeXInputKeySource}; }

void SetKeySources(std::vector<KeySourceFactory> sources) {
  std::lock_guard<std::mutex> guard(g_sources_lock);
  g_sources = std::move(sources);
}

std::vector<KeySourceFactory> GetKeySources() {
  std::lock_guard<std::mutex> guard(g_sources_lock);
  return g_sources.empty() ? DefaultKeySources() : g_sources;
}

bool KeyboardHook::Install() {
  // Installing again while a source runs keeps that source.
  if (source_) return true;
  for (const KeySourceFactory& factory : GetKeySources()) {
    // A null factory, or one that makes nothing, is skipped.
    std::unique_ptr<IKeySource> source = factory ? factory() : nullptr;
    if (!source) continue;
    // Each attempt gets its own decoder, shared by the sink's copies, so it lives as long as any
    // copy of the sink.
    auto decoder = std::make_shared<Decoder>();
    if (!source->Start([decoder](const KeyEvent& event) {
          if (const std::optional<Action> action = decoder->OnKey(event)) PostAction(*action);
        }))
      continue;
    source_ = std::move(source);
    return true;
  }
  return false;
}

void KeyboardHook::Remove() {
  if (!source_) return;
  // Ends the source's thread before the source is destroyed.
  source_->Stop();
  source_.reset();
}

}  // namespace Tamber_GUI::Hotkeys
