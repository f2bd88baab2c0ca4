#pragma once

#include <QObject>
#include <map>

#include "platform/Dispatcher.h"

class QTimer;

// The main-thread dispatcher over the Qt event loop.
class TQtDispatcher : public TDispatcher {
 public:
  TQtDispatcher();
  ~TQtDispatcher() override;

  void Post(TTask task) override;
  TTimerId StartTimer(std::chrono::milliseconds interval, TTask onTick) override;
  void StopTimer(TTimerId id) override;
  void Pump() override;

 private:
  QObject FContext;  // lives on the main thread: queued tasks run there
  std::map<TTimerId, QTimer*> FTimers;
  TTimerId FNextId = 1;
};
