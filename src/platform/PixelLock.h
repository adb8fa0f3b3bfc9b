#pragma once

#include <SDL.h>

#include <stdexcept>
#include <string>

// Locks a surface for the span of a direct pixel access. Only run-length-encoded surfaces need it;
// the game makes none, but a window surface might be one. (Platform-internal: includes SDL.)
class PixelLock {
 public:
    explicit PixelLock(SDL_Surface* s) : s_(s && SDL_MUSTLOCK(s) ? s : nullptr) {
        if (s_ && SDL_LockSurface(s_) != 0)
            throw std::runtime_error(std::string("SDL_LockSurface: ") + SDL_GetError());
    }
    ~PixelLock() {
        if (s_) SDL_UnlockSurface(s_);
    }
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;

 private:
    SDL_Surface* s_;
};
