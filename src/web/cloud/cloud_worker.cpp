// The worker thread of CloudWorker: started by the first job, asleep between
// jobs, ended by the destructor.
#include "web/cloud/cloud_worker.h"

namespace velquor {

CloudWorker::~CloudWorker() {
  if (!started_) return;
  pthread_mutex_lock(&mutex_);
  while (pending_) pthread_cond_wait(&changed_, &mutex_);
  stop_ = true;
  pthread_cond_broadcast(&changed_);
  pthread_mutex_unlock(&mutex_);
  pthread_join(thread_, nullptr);
  pthread_cond_destroy(&changed_);
  pthread_mutex_destroy(&mutex_);
}

void CloudWorker::Start(void (*job)(void*), void* arg, bool background) {
  Wait();
  // started_ turns true only when pthread_create succeeds, so after a failure this job runs on the
  // caller and the next background job tries again.
  if (background && !started_) started_ = pthread_create(&thread_, nullptr, &CloudWorker::Run, this) == 0;
  if (!background || !started_) {
    job(arg);
    return;
  }
  pthread_mutex_lock(&mutex_);
  job_ = job;
  arg_ = arg;
  pending_ = true;
  // One condition serves both directions, a job arriving and a job finished, so a wake-up says
  // nothing by itself and waiters test their flag in a loop.
  pthread_cond_broadcast(&changed_);
  pthread_mutex_unlock(&mutex_);
}

void CloudWorker::Wait() {
  if (!started_) return;
  pthread_mutex_lock(&mutex_);
  while (pending_) pthread_cond_wait(&changed_, &mutex_);
  pthread_mutex_unlock(&mutex_);
}

void* CloudWorker::Run(void* self) {
  auto& worker = *static_cast<CloudWorker*>(self);
  pthread_mutex_lock(&worker.mutex_);
  for (;;) {
    while (!worker.pending_ && !worker.stop_) pthread_cond_wait(&worker.changed_, &worker.mutex_);
    // Reached with no job only when stop_ is set, so a job still pending is run before the thread
    // ends.
    if (!worker.pending_) break;
    void (*job)(void*) = worker.job_;
    void* arg = worker.arg_;
    pthread_mutex_unlock(&worker.mutex_);
    job(arg);
    pthread_mutex_lock(&worker.mutex_);
    // Cleared only after the job has returned; any earlier, Wait would return while the job still
    // runs.
    worker.pending_ = false;
    pthread_cond_broadcast(&worker.changed_);
  }
  pthread_mutex_unlock(&worker.mutex_);
  return nullptr;
}

}  // namespace velquor
