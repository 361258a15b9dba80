// Coroutine: the standard library's coroutine support under one name. The browser tool chain's libc++
// still keeps it in <experimental/coroutine>; everything else uses <coroutine>.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace rb::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace rb::coro
#else
#include <experimental/coroutine>
namespace rb::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace rb::coro
#endif
