#include "mixer/app/single_instance_lock.h"

#include <QDir>

namespace mixotron {

QString SingleInstanceLock::lockPath() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::tempPath();
  return QDir(folder).filePath(QString::fromLatin1(kLockName));
}

bool SingleInstanceLock::acquire() {
  lock_ = std::make_unique<QLockFile>(lockPath());
  // A running mixer holds its lock for hours: only a dead owner makes it stale.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) return true;
  lock_.reset();
  return false;
}

}  // namespace mixotron
