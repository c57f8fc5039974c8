#pragma once

#include "mixer/app/dialogs.h"
#include "mixer/app/mixer_app.h"

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace mixotron::testing {

// The message boxes and file dialogs the mixer asked for, answered from a script
// (OK, or cancelled, when the script is empty).
class ScriptedDialogs : public Dialogs {
 public:
  QMessageBox::StandardButton messageBox(const MessageBoxRequest& request) override;
  // Answers with the next of `fileNames` (cancelled when there is none left).
  QString fileName(const FileDialogRequest& request) override;

  std::vector<MessageBoxRequest> asked;
  std::vector<FileDialogRequest> fileRequests;
  std::deque<QString> fileNames;
  std::deque<QMessageBox::StandardButton> answers;
  // Run as each box or file dialog is asked for.
  std::function<void(const MessageBoxRequest&)> onAsk;
  std::function<void(const FileDialogRequest&)> onFileRequest;
};

// One call of a hook that a later part of the program fills in.
struct HookCall {
  std::string name;
  std::vector<int> args;
  std::thread::id thread;
  bool operator==(const HookCall& other) const { return name == other.name && args == other.args; }
};

inline void PrintTo(const HookCall& call, std::ostream* out) {
  *out << call.name << "(";
  for (size_t i = 0; i < call.args.size(); ++i) *out << (i ? ", " : "") << call.args[i];
  *out << ")";
}

// The mixer with its hooks recorded; `onBrowserControls` runs inside the browser's
// start-up step, where a test can look around or make start-up fail.
class RecordingMixer : public MixerApp {
 public:
  using MixerApp::MixerApp;
  ~RecordingMixer() override {
    if (onDestroyed) onDestroyed();
  }

  void onMouseDown(bool left, int x, int y) override { record("onMouseDown", {left, x, y}); }
  void onMouseMove(int x, int y) override { record("onMouseMove", {x, y}); }
  void onMouseUp(int x, int y) override { record("onMouseUp", {x, y}); }
  bool onKeyDown(int key) override {
    record("onKeyDown", {key});
    return consumeKeys;
  }
  void onJoystickMove(int buttons, int x, int y) override {
    record("onJoystickMove", {buttons, x, y});
  }
  void onJoystickButton(int buttons) override { record("onJoystickButton", {buttons}); }
  void startMix(int deck) override { record("startMix", {deck}); }
  void mixStep() override { record("mixStep", {}); }
  void createBrowserControls() override;
  void destroyBrowserControls() override { record("destroyBrowserControls", {}); }
  void browserSetView(int newView) override {
    record("browserSetView", {newView});
    MixerApp::browserSetView(newView);
  }
  void loadNextFromPlaylist(int deck) override { record("loadNextFromPlaylist", {deck}); }
  void addToHistory(int deck) override { record("addToHistory", {deck}); }
  void captureJoystick() override { record("captureJoystick", {}); }
  void releaseJoystick() override { record("releaseJoystick", {}); }

  std::vector<std::string> callNames() const;
  bool called(const std::string& name) const;

  std::vector<HookCall> calls;
  bool consumeKeys = true;
  std::function<void(RecordingMixer&)> onBrowserControls;
  std::function<void()> onDestroyed;

 private:
  void record(const char* name, std::vector<int> args) {
    calls.push_back({name, std::move(args), std::this_thread::get_id()});
  }
};

}  // namespace mixotron::testing
