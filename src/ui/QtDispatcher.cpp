#include "ui/QtDispatcher.h"

#include <QEventLoop>
#include <QTimer>

TQtDispatcher::TQtDispatcher() = default;

TQtDispatcher::~TQtDispatcher() {
  for (auto& [id, timer] : FTimers) delete timer;
}

void TQtDispatcher::Post(TTask task) {
  QMetaObject::invokeMethod(&FContext, std::move(task), Qt::QueuedConnection);
}

TDispatcher::TTimerId TQtDispatcher::StartTimer(std::chrono::milliseconds interval, TTask onTick) {
  auto* timer = new QTimer(&FContext);
  QObject::connect(timer, &QTimer::timeout, &FContext, std::move(onTick));
  timer->start(interval);
  const TTimerId id = FNextId++;
  FTimers[id] = timer;
  return id;
}

void TQtDispatcher::StopTimer(TTimerId id) {
  const auto found = FTimers.find(id);
  if (found == FTimers.end()) return;
  found->second->stop();
  // The tick that stops its own timer is still running inside it.
  found->second->deleteLater();
  FTimers.erase(found);
}

void TQtDispatcher::Pump() {
  // A short nested loop: delivers whatever arrives and sleeps in between, so
  // the waits built on it neither spin nor block event delivery.
  QEventLoop loop;
  QTimer::singleShot(5, &loop, &QEventLoop::quit);
  loop.exec();
}
