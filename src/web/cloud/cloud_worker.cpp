// The worker thread of CloudWorker.
#include "web/cloud/cloud_worker.h"

namespace velquor {

void CloudWorker::Start(void (*job)(void*), void* arg, bool background) {
  Wait();
  job_ = job;
  arg_ = arg;
  running_ = background && pthread_create(&thread_, nullptr, &CloudWorker::Run, this) == 0;
  if (!running_) job(arg);
}

void CloudWorker::Wait() {
  if (!running_) return;
  pthread_join(thread_, nullptr);
  running_ = false;
}

void* CloudWorker::Run(void* self) {
  auto* worker = static_cast<CloudWorker*>(self);
  worker->job_(worker->arg_);
  return nullptr;
}

}  // namespace velquor
