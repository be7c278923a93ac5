// Whether this build can start threads: the browser build cannot (threads
// there need a host that serves the page cross-origin isolated), so work
// meant for a thread of its own runs in place.
#pragma once

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadsAvailable = false;
#else
constexpr bool kThreadsAvailable = true;
#endif
