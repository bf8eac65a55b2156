// CloudWorker: one job at a time on a worker thread of its own, for the
// transfer level's reads and digests that overlap a send or another digest.
// Start hands the job over (it runs here instead when asked to, or when no
// thread can be started), Wait joins it, and the destructor waits too, so a
// job never outlives its worker. A job and its caller share nothing while it
// runs: the caller touches what it gave the job only after Wait, which
// orders the job's writes before the caller's reads.
#pragma once

#include <pthread.h>

namespace velquor {

class CloudWorker {
 public:
  CloudWorker() = default;
  CloudWorker(const CloudWorker&) = delete;
  CloudWorker& operator=(const CloudWorker&) = delete;
  ~CloudWorker() { Wait(); }

  // Waits for the job before, then runs job(arg): on the worker thread when
  // background is true and the thread starts, else before returning.
  void Start(void (*job)(void*), void* arg, bool background);
  // Returns when the job has run.
  void Wait();

 private:
  static void* Run(void* self);

  void (*job_)(void*) = nullptr;
  void* arg_ = nullptr;
  pthread_t thread_{};
  bool running_ = false;
};

}  // namespace velquor
