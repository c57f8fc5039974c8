#include "tests/shell/recording_mixer.h"

#include <algorithm>

namespace mixotron::testing {

QMessageBox::StandardButton ScriptedDialogs::messageBox(const MessageBoxRequest& request) {
  asked.push_back(request);
  if (onAsk) onAsk(request);
  if (answers.empty()) return QMessageBox::Ok;
  const QMessageBox::StandardButton answer = answers.front();
  answers.pop_front();
  return answer;
}

QString ScriptedDialogs::fileName(const FileDialogRequest& request) {
  fileRequests.push_back(request);
  if (onFileRequest) onFileRequest(request);
  if (fileNames.empty()) return QString();
  QString name = fileNames.front();
  fileNames.pop_front();
  return name;
}

void RecordingMixer::createBrowserControls() {
  record("createBrowserControls", {});
  if (onBrowserControls) onBrowserControls(*this);
}

std::vector<std::string> RecordingMixer::callNames() const {
  std::vector<std::string> names;
  for (const HookCall& call : calls) names.push_back(call.name);
  return names;
}

bool RecordingMixer::called(const std::string& name) const {
  return std::any_of(calls.begin(), calls.end(),
                     [&](const HookCall& call) { return call.name == name; });
}

}  // namespace mixotron::testing
