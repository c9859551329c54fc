// Error codes of the kits. All are negative; B_OK (0) is success. The values are this
// platform's own; code compares against the names, never against numbers. They are plain
// constants rather than enumerators, so mixing them in one expression draws no warning.
#ifndef WF_ERRORS_H
#define WF_ERRORS_H

#include <limits.h>
#include <stdint.h>

// Gives each family of errors its own block of numbers, counted upwards from the most negative
// 32-bit integer. The base macros mark where a block starts, and most constants are the one before
// plus 1, so the order of the lines fixes the values. Even the highest block stays far below zero,
// which lets a function return a count or an error in one signed number and the caller test for
// less than 0.
typedef int32_t status_t;

// The bases count up from INT_MIN, so adding an offset cannot overflow, while subtracting from
// this one would.
#define B_GENERAL_ERROR_BASE INT_MIN
#define B_OS_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x1000)
#define B_APP_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x2000)
#define B_INTERFACE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x3000)
#define B_MEDIA_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x4000)
// Only 0x800 above the media base, so media codes have 2048 values before they run into this
// block; the blocks before it are 0x1000 apart.
#define B_TRANSLATION_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x4800)
#define B_STORAGE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x6000)
#define B_POSIX_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x7000)

// Equals INT_MIN itself, which has no positive counterpart in 32 bits: negating this code
// overflows.
inline constexpr status_t B_NO_MEMORY = B_GENERAL_ERROR_BASE + 0;
inline constexpr status_t B_IO_ERROR = B_NO_MEMORY + 1;
inline constexpr status_t B_PERMISSION_DENIED = B_IO_ERROR + 1;
inline constexpr status_t B_BAD_INDEX = B_PERMISSION_DENIED + 1;
inline constexpr status_t B_BAD_TYPE = B_BAD_INDEX + 1;
// Fifth step of the chain, so INT_MIN + 5. A constant inserted above shifts every later one in the
// chain, and code built with the old values would then disagree.
inline constexpr status_t B_BAD_VALUE = B_BAD_TYPE + 1;
inline constexpr status_t B_MISMATCHED_VALUES = B_BAD_VALUE + 1;
inline constexpr status_t B_NAME_NOT_FOUND = B_MISMATCHED_VALUES + 1;
inline constexpr status_t B_NAME_IN_USE = B_NAME_NOT_FOUND + 1;
inline constexpr status_t B_TIMED_OUT = B_NAME_IN_USE + 1;
inline constexpr status_t B_INTERRUPTED = B_TIMED_OUT + 1;
inline constexpr status_t B_WOULD_BLOCK = B_INTERRUPTED + 1;
inline constexpr status_t B_CANCELED = B_WOULD_BLOCK + 1;
inline constexpr status_t B_NO_INIT = B_CANCELED + 1;
inline constexpr status_t B_BUSY = B_NO_INIT + 1;
inline constexpr status_t B_NOT_ALLOWED = B_BUSY + 1;
inline constexpr status_t B_BAD_DATA = B_NOT_ALLOWED + 1;
inline constexpr status_t B_DONT_DO_THAT = B_BAD_DATA + 1;

// Stands outside the blocks, so a range check against the bases does not catch it, though a test
// for a negative value does.
inline constexpr status_t B_ERROR = -1;
inline constexpr status_t B_OK = 0;
// The same value as B_OK; a switch cannot have a case for both.
inline constexpr status_t B_NO_ERROR = 0;

#define B_NOT_INITIALIZED B_NO_INIT
// Set by offset, not chained: the run above ends at offset 17 (B_DONT_DO_THAT), which leaves 18 to
// 31 free before this one at 32.
#define B_UNSUPPORTED (B_GENERAL_ERROR_BASE + 0x20)

inline constexpr status_t B_BAD_SEM_ID = B_OS_ERROR_BASE + 0;
inline constexpr status_t B_NO_MORE_SEMS = B_BAD_SEM_ID + 1;
// Each kind of kernel object starts 0x100 after the last, so a code can be added to one group
// without moving the next.
inline constexpr status_t B_BAD_THREAD_ID = B_OS_ERROR_BASE + 0x100;
inline constexpr status_t B_NO_MORE_THREADS = B_BAD_THREAD_ID + 1;
inline constexpr status_t B_BAD_THREAD_STATE = B_NO_MORE_THREADS + 1;
inline constexpr status_t B_BAD_TEAM_ID = B_OS_ERROR_BASE + 0x200;
inline constexpr status_t B_NO_MORE_TEAMS = B_BAD_TEAM_ID + 1;
inline constexpr status_t B_BAD_PORT_ID = B_OS_ERROR_BASE + 0x300;
inline constexpr status_t B_NO_MORE_PORTS = B_BAD_PORT_ID + 1;
inline constexpr status_t B_BAD_IMAGE_ID = B_OS_ERROR_BASE + 0x400;
// Skips offsets 1 and 2 of the image group, giving 0x403 above the OS base.
inline constexpr status_t B_MISSING_LIBRARY = B_BAD_IMAGE_ID + 3;

// One unbroken chain runs from here to B_SHUTTING_DOWN at offset 18; append new codes at its end
// to keep the values.
inline constexpr status_t B_BAD_REPLY = B_APP_ERROR_BASE + 0;
inline constexpr status_t B_DUPLICATE_REPLY = B_BAD_REPLY + 1;
inline constexpr status_t B_MESSAGE_TO_SELF = B_DUPLICATE_REPLY + 1;
inline constexpr status_t B_BAD_HANDLER = B_MESSAGE_TO_SELF + 1;
inline constexpr status_t B_ALREADY_RUNNING = B_BAD_HANDLER + 1;
inline constexpr status_t B_LAUNCH_FAILED = B_ALREADY_RUNNING + 1;
inline constexpr status_t B_AMBIGUOUS_APP_LAUNCH = B_LAUNCH_FAILED + 1;
inline constexpr status_t B_UNKNOWN_MIME_TYPE = B_AMBIGUOUS_APP_LAUNCH + 1;
inline constexpr status_t B_BAD_SCRIPT_SYNTAX = B_UNKNOWN_MIME_TYPE + 1;
inline constexpr status_t B_LAUNCH_FAILED_NO_RESOLVE_LINK = B_BAD_SCRIPT_SYNTAX + 1;
inline constexpr status_t B_LAUNCH_FAILED_EXECUTABLE = B_LAUNCH_FAILED_NO_RESOLVE_LINK + 1;
inline constexpr status_t B_LAUNCH_FAILED_APP_NOT_FOUND = B_LAUNCH_FAILED_EXECUTABLE + 1;
inline constexpr status_t B_LAUNCH_FAILED_APP_IN_TRASH = B_LAUNCH_FAILED_APP_NOT_FOUND + 1;
inline constexpr status_t B_LAUNCH_FAILED_NO_PREFERRED_APP = B_LAUNCH_FAILED_APP_IN_TRASH + 1;
inline constexpr status_t B_LAUNCH_FAILED_FILES_APP_NOT_FOUND =
    B_LAUNCH_FAILED_NO_PREFERRED_APP + 1;
inline constexpr status_t B_BAD_MIME_SNIFFER_RULE = B_LAUNCH_FAILED_FILES_APP_NOT_FOUND + 1;
inline constexpr status_t B_NOT_A_MESSAGE = B_BAD_MIME_SNIFFER_RULE + 1;
inline constexpr status_t B_SHUTDOWN_CANCELLED = B_NOT_A_MESSAGE + 1;
inline constexpr status_t B_SHUTTING_DOWN = B_SHUTDOWN_CANCELLED + 1;

// Again a single chain, from offset 0 to B_PARTIAL_WRITE at 16.
inline constexpr status_t B_FILE_ERROR = B_STORAGE_ERROR_BASE + 0;
inline constexpr status_t B_FILE_EXISTS = B_FILE_ERROR + 1;
inline constexpr status_t B_ENTRY_NOT_FOUND = B_FILE_EXISTS + 1;
inline constexpr status_t B_NAME_TOO_LONG = B_ENTRY_NOT_FOUND + 1;
inline constexpr status_t B_NOT_A_DIRECTORY = B_NAME_TOO_LONG + 1;
inline constexpr status_t B_DIRECTORY_NOT_EMPTY = B_NOT_A_DIRECTORY + 1;
inline constexpr status_t B_DEVICE_FULL = B_DIRECTORY_NOT_EMPTY + 1;
inline constexpr status_t B_READ_ONLY_DEVICE = B_DEVICE_FULL + 1;
inline constexpr status_t B_IS_A_DIRECTORY = B_READ_ONLY_DEVICE + 1;
inline constexpr status_t B_NO_MORE_FDS = B_IS_A_DIRECTORY + 1;
inline constexpr status_t B_CROSS_DEVICE_LINK = B_NO_MORE_FDS + 1;
inline constexpr status_t B_LINK_LIMIT = B_CROSS_DEVICE_LINK + 1;
inline constexpr status_t B_BUSTED_PIPE = B_LINK_LIMIT + 1;
inline constexpr status_t B_UNSUPPORTED_FILE = B_BUSTED_PIPE + 1;
inline constexpr status_t B_PARTITION_TOO_SMALL = B_UNSUPPORTED_FILE + 1;
inline constexpr status_t B_PARTIAL_READ = B_PARTITION_TOO_SMALL + 1;
inline constexpr status_t B_PARTIAL_WRITE = B_PARTIAL_READ + 1;

// These three carry explicit offsets from the POSIX base, so each can be changed without moving
// the others.
inline constexpr status_t B_BUFFER_OVERFLOW = B_POSIX_ERROR_BASE + 41;
inline constexpr status_t B_FILE_TOO_LARGE = B_POSIX_ERROR_BASE + 42;
inline constexpr status_t B_NOT_SUPPORTED = B_POSIX_ERROR_BASE + 43;

#endif
