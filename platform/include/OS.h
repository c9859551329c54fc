// Kernel services: the clock, sleeping and threads.
//
// Threads are POSIX threads with a kit-side record. spawn_thread creates a thread that
// waits until resume_thread starts it; wait_for_thread joins it and hands back the value
// its function returned. A thread that is neither waited for nor started is released when
// the process ends. All calls may come from any thread.
#ifndef WF_OS_H
#define WF_OS_H

#include <SupportDefs.h>

typedef int32 thread_id;
typedef int32 team_id;

typedef status_t (*thread_func)(void*);
#define thread_entry thread_func

#define B_OS_NAME_LENGTH 32
#define B_INFINITE_TIMEOUT (9223372036854775807LL)

enum
{
	B_IDLE_PRIORITY = 0,
	B_LOWEST_ACTIVE_PRIORITY = 1,
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120,
};

// Microseconds of a monotonic clock (never goes back).
bigtime_t system_time();
nanotime_t system_time_nsecs();
// Sleeps for the given microseconds; B_OK, or B_BAD_VALUE for a negative time.
status_t snooze(bigtime_t microseconds);
// Sleeps until the monotonic clock reaches `time`.
status_t snooze_until(bigtime_t time, int timeBase);

enum
{
	B_SYSTEM_TIMEBASE = 0
};

// Creates a suspended thread; returns its id, or a negative error.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
// Starts a thread made by spawn_thread. B_BAD_THREAD_ID when unknown or already started.
status_t resume_thread(thread_id thread);
// Waits for the thread to end and stores its return value in exitValue (may be NULL).
// A thread that was never resumed is started first, as the original system does.
status_t wait_for_thread(thread_id thread, status_t* exitValue);
// The id of the named thread; only NULL (the calling thread) is supported here.
thread_id find_thread(const char* name);
status_t rename_thread(thread_id thread, const char* newName);

#endif
