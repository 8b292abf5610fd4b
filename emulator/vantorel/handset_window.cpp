#include "handset_window.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <thread>
#include <variant>

#include "handset/screen.h"
#include "key_legend.h"
#include "keymap.h"

namespace vantorel {
namespace {

constexpr int kFrameMs = 15;

// The event that RaiseHandsetWindow pushes; registered once the window is up.
std::atomic<Uint32> raiseEvent{0};

// Keys and text for the handset, taken in order by a thread of their own.
class InputQueue {
  public:
    explicit InputQueue(Session& session) : session_(session), thread_([this] { Work(); }) {}
    ~InputQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void Push(std::variant<UINT, std::string> input) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(std::move(input));
        }
        wake_.notify_all();
    }

  private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
            if (stop_) {
                return;
            }
            auto input = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            if (auto* vk = std::get_if<UINT>(&input)) {
                session_.Press(*vk);
            } else {
                session_.Type(std::get<std::string>(input));
            }
            lock.lock();
        }
    }

    Session& session_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::variant<UINT, std::string>> pending_;
    bool stop_ = false;
    std::thread thread_; // last: starts once the rest exists
};

struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
template <typename T> using SdlPtr = std::unique_ptr<T, SdlDeleter>;

void Upload(SDL_Texture* texture, const handset::gdi::Surface& surface) {
    SDL_UpdateTexture(texture, nullptr, surface.pixels.data(),
                      surface.width * static_cast<int>(sizeof(uint32_t)));
}

} // namespace

void RaiseHandsetWindow() {
    if (Uint32 type = raiseEvent.load()) {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    }
}

int RunHandsetWindow(Session& session, int scale, const handset::gdi::Surface& legend) {
    using handset::screen::kHeight;
    using handset::screen::kWidth;
    // Screen pixels stay sharp squares when scaled.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The window's own pixels, not a GL texture behind them (see the renderer below).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SdlPtr<SDL_Window> window(
        SDL_CreateWindow("Vantorel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                         (kHeight + kLegendHeight) * scale, SDL_WINDOW_SHOWN));
    if (!window) {
        std::fprintf(stderr, "vantorel: cannot open a window: %s\n", SDL_GetError());
        return session.Finish(std::chrono::milliseconds(0));
    }
    // A screen this small needs no GPU; the software renderer copies its pixels exactly
    // and needs no GL driver.
    SdlPtr<SDL_Renderer> renderer(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    SdlPtr<SDL_Texture> screen, legendTexture;
    if (renderer) {
        screen.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight));
        legendTexture.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGB888,
                                              SDL_TEXTUREACCESS_STATIC, legend.width,
                                              legend.height));
    }
    if (!screen || !legendTexture) {
        std::fprintf(stderr, "vantorel: cannot draw into the window: %s\n", SDL_GetError());
        return session.Finish(std::chrono::milliseconds(0));
    }
    Upload(legendTexture.get(), legend);
    raiseEvent = SDL_RegisterEvents(1);

    const SDL_Rect screenRect{0, 0, kWidth * scale, kHeight * scale};
    const SDL_Rect legendRect{0, kHeight * scale, legend.width, legend.height};
    bool closed = false;
    {
        InputQueue input(session);
        SDL_StartTextInput();
        uint64_t shown = 0;
        bool exposed = true;
        while (!closed && session.Running()) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, kFrameMs)) {
                do {
                    if (event.type == SDL_QUIT) {
                        closed = true;
                    } else if (event.type == SDL_KEYDOWN) {
                        if (auto vk = KeypadKey(event.key.keysym.sym)) {
                            input.Push(*vk);
                        }
                    } else if (event.type == SDL_TEXTINPUT) {
                        input.Push(std::string(event.text.text));
                    } else if (event.type == SDL_WINDOWEVENT) {
                        exposed = true;
                    } else if (event.type == raiseEvent.load()) {
                        SDL_RaiseWindow(window.get());
                    }
                } while (SDL_PollEvent(&event));
            }
            const uint64_t generation = handset::screen::Generation();
            if (generation != shown || exposed) {
                shown = generation;
                exposed = false;
                Upload(screen.get(), handset::screen::Compose());
                SDL_RenderClear(renderer.get());
                SDL_RenderCopy(renderer.get(), screen.get(), nullptr, &screenRect);
                SDL_RenderCopy(renderer.get(), legendTexture.get(), nullptr, &legendRect);
                SDL_RenderPresent(renderer.get());
            }
        }
        SDL_StopTextInput();
        raiseEvent = 0;
    }
    // Closing the window is pulling the battery: no orderly shutdown.
    return session.Finish(closed ? std::chrono::milliseconds(0) : handset::Driver::kIdleBound);
}

} // namespace vantorel
