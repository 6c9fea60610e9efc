/*
 * Zeroes a thread's stacks and points each four slots in, so reads at heights -4 to -1 find zeros.
 */
#include "search/thread.h"

#include <cstring>

void prepareThreadStacks(SearchThread& thread) {
    std::memset(thread.evalSlots, 0, sizeof thread.evalSlots);
    std::memset(thread.moveSlots, 0, sizeof thread.moveSlots);
    std::memset(thread.pieceSlots, 0, sizeof thread.pieceSlots);
    thread.evalStack = thread.evalSlots + STACK_OFFSET;
    thread.moveStack = thread.moveSlots + STACK_OFFSET;
    thread.pieceStack = thread.pieceSlots + STACK_OFFSET;
}
