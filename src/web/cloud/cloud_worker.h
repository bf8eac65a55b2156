// CloudWorker: one job at a time on a worker thread of its own, for the
// transfer level's reads and digests that overlap a send or another digest.
// Start hands the job over (it runs here instead when asked to, or when no
// thread can be started), Wait returns when it has run, and the destructor
// waits too and ends the thread, so a job never outlives its worker. The
// thread is started by the first job and kept for the ones after it: a
// thread started for every job begins on the caller's processor and takes
// it from the caller (a sender) for the first milliseconds of each job,
// while one that sleeps between jobs is woken where it ran before. A job and
// its caller share nothing while it runs: the caller touches what it gave
// the job only after Wait, whose lock orders the job's writes before the
// caller's reads.
#pragma once

#include <pthread.h>

namespace velquor {

class CloudWorker {
 public:
  CloudWorker() = default;
  CloudWorker(const CloudWorker&) = delete;
  CloudWorker& operator=(const CloudWorker&) = delete;
  ~CloudWorker();

  // Waits for the job before, then runs job(arg): on the worker thread when
  // background is true and the thread runs, else before returning.
  void Start(void (*job)(void*), void* arg, bool background);
  // Returns when the job has run.
  void Wait();

 private:
  static void* Run(void* self);

  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed_ = PTHREAD_COND_INITIALIZER;
  void (*job_)(void*) = nullptr;
  void* arg_ = nullptr;
  pthread_t thread_{};
  bool started_ = false;
  // A job handed over and not yet run; the thread is asked to end.
  bool pending_ = false;
  bool stop_ = false;
};

}  // namespace velquor
