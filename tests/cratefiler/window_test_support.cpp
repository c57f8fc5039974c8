#include "tests/cratefiler/window_test_support.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QTimer>

namespace mixotron::cratefiler::testing {

namespace fs = std::filesystem;

void ensureApplication() {
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "cratefiler_window_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the process
}

bool ScriptedAsker::askYesNo(QWidget*, QMessageBox::Icon icon, const QString& caption,
                             const QString& question) {
  questions.push_back({icon, caption, question});
  if (answers.empty()) {
    ADD_FAILURE() << "Unexpected question \"" << caption.toStdString() << "\": "
                  << question.toStdString();
    return false;
  }
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

void ScriptedAsker::tell(QWidget*, QMessageBox::Icon icon, const QString& caption,
                         const QString& message) {
  messages.push_back({icon, caption, message});
}

Asker::UnsavedChoice ScriptedAsker::askAboutUnsavedChanges(QWidget*, const QString& caption,
                                                          const QString& question) {
  questions.push_back({QMessageBox::Warning, caption, question});
  if (unsavedAnswers.empty()) {
    ADD_FAILURE() << "Unexpected question \"" << caption.toStdString()
                  << "\": " << question.toStdString();
    return UnsavedChoice::cancel;
  }
  const UnsavedChoice answer = unsavedAnswers.front();
  unsavedAnswers.pop_front();
  return answer;
}

VolumeState FakeVolumes::state(const std::string& mountPoint) {
  const auto found = states.find(mountPoint);
  return found == states.end() ? VolumeState::ready : found->second;
}

std::optional<std::string> FakeVolumes::readLabel(const std::string& mountPoint) {
  const auto found = readableLabels.find(mountPoint);
  if (found == readableLabels.end()) return std::nullopt;
  return found->second;
}

void WindowTest::SetUp() {
  IsolatedTest::SetUp();
  ensureApplication();
}

void WindowTest::TearDown() {
  form_.reset();
  IsolatedTest::TearDown();
}

std::string WindowTest::fileBytesOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

void WindowTest::writeDatabase(const std::vector<std::string>& lines) {
  writeBytes(databasePath(), fileBytesOf(lines));
}

MainForm& WindowTest::openForm() {
  MusicDatabase database;
  std::string error;
  EXPECT_TRUE(database.open(&error)) << error;
  form_ = std::make_unique<MainForm>(std::move(database), volumes_, asker_);
  form_->show();
  return *form_;
}

std::vector<std::string> WindowTest::entries() const {
  std::vector<std::string> list;
  for (size_t i = 0; i < form_->database().count(); ++i) list.emplace_back(form_->database().entry(i));
  return list;
}

QString WindowTest::cell(int row, int column) const {
  const QAbstractItemModel* model = form_->SearchResult->model();
  return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

int WindowTest::gridRows() const { return form_->SearchResult->model()->rowCount(); }

std::string WindowTest::addVolume(const std::string& folder, const std::string& label) {
  const fs::path mountPoint = tempDir() / folder;
  fs::create_directories(mountPoint);
  volumes_.list.push_back({mountPoint.string(), label, VolumeKind::optical, "/dev/sr0"});
  volumes_.readableLabels[mountPoint.string()] = label;
  return mountPoint.string();
}

void WindowTest::makeFile(const std::string& mountPoint, const std::string& path) {
  const fs::path file = fs::path(mountPoint) / path;
  fs::create_directories(file.parent_path());
  writeBytes(file, "ID3");
}

void WindowTest::whileModal(const std::function<void()>& open,
                            const std::function<void()>& action) {
  QTimer::singleShot(0, [action] {
    action();
    while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  open();
}

}  // namespace mixotron::cratefiler::testing
