// Basic types of the kits: sized integers, status_t, bigtime_t, type codes and errors.
#ifndef WF_SUPPORT_DEFS_H
#define WF_SUPPORT_DEFS_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <Errors.h>
#include <TypeConstants.h>

// Fixes the integer widths and shared aliases that the kit headers build on, plus two comparison
// macros.
typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

// Volatile keeps accesses from being optimised away; it makes them neither atomic nor ordered
// between threads.
typedef volatile int8 vint8;
typedef volatile uint8 vuint8;
typedef volatile int16 vint16;
typedef volatile uint16 vuint16;
typedef volatile int32 vint32;
typedef volatile uint32 vuint32;
typedef volatile int64 vint64;
typedef volatile uint64 vuint64;

typedef int64 bigtime_t;
typedef int64 nanotime_t;
typedef uint32 type_code;
typedef uint32 perform_code;

typedef unsigned char uchar;
typedef unsigned short unichar;

#define B_EMPTY_STRING ""

// The chosen argument is evaluated twice: with i at 3, min_c(i++, 5) yields 4 and leaves i at 5.
#define min_c(a, b) ((a) > (b) ? (b) : (a))
#define max_c(a, b) ((a) > (b) ? (a) : (b))

#ifndef NULL
#define NULL 0
#endif

#endif
