/*
 * Runs the handset's window: it shows the host's screen, draws the keys around it and passes key
 * presses and text back. RunHandsetWindow owns the SDL objects and the event loop on the calling
 * thread. Input goes through InputQueue to a second thread, which calls the host, so a slow key
 * press does not stop the drawing. The host's generation number tells the loop when to redraw. Two
 * atomics let RaiseHandsetWindow and HandsetWindowDisplayLost reach the running window from
 * outside; both are zero or null while none runs.
 */
#include "handset_window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>
#include <variant>

#include "handset/screen.h"
#include "handset_skin.h"
#include "keymap.h"

namespace vantorel {
namespace {

// The longest the loop waits for an event before it looks at the host's screen again, in
// milliseconds.
constexpr int kFrameMs = 15;
// What a window's frame and title bar may take of a display's usable height.
constexpr int kTitleBar = 40;

// The event that RaiseHandsetWindow pushes; registered once the window is up.
std::atomic<Uint32> raiseEvent{0};
// The handset of the window that runs, told when the display goes away.
std::atomic<WindowHost*> runningHost{nullptr};

// Keys and text for the handset, taken in order by a thread of their own.
class InputQueue {
  public:
    explicit InputQueue(WindowHost& host) : host_(host), thread_([this] { Work(); }) {}
    // Waits for a Press or Type under way to return; input still queued is dropped. `stop_` is set
    // under the mutex so that the worker cannot miss it between its test and its wait.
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
            // Tested before the queue, so stopping does not wait for the remaining input to be
            // played.
            if (stop_) {
                return;
            }
            auto input = std::move(pending_.front());
            pending_.pop_front();
            // The host is called without the lock. Otherwise Push would block the window's thread
            // for as long as a key press takes.
            lock.unlock();
            if (auto* vk = std::get_if<UINT>(&input)) {
                host_.Press(*vk);
            } else {
                host_.Type(std::get<std::string>(input));
            }
            lock.lock();
        }
    }

    WindowHost& host_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::variant<UINT, std::string>> pending_;
    bool stop_ = false;
    std::thread thread_; // last: starts once the rest exists
};

// One deleter for three SDL types; the pointer's type picks the overload. unique_ptr does not call
// it for null.
struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
template <typename T> using SdlPtr = std::unique_ptr<T, SdlDeleter>;

// Replaces the whole texture, so the surface must have the texture's size. The pitch is in bytes:
// a row of 176 pixels takes 176 * 4 = 704.
void Upload(SDL_Texture* texture, const handset::gdi::Surface& surface) {
    SDL_UpdateTexture(texture, nullptr, surface.pixels.data(),
                      surface.width * static_cast<int>(sizeof(uint32_t)));
}

// From edges to position and size: {6, 230, 54, 246} at scale 2 becomes x 12, y 460, 96 wide and
// 32 high.
SDL_Rect Scaled(const RECT& r, int scale) {
    return SDL_Rect{r.left * scale, r.top * scale, (r.right - r.left) * scale,
                    (r.bottom - r.top) * scale};
}

// `rgb` is 0xRRGGBB. The casts keep the low byte of each shift, so 0x26282C gives 0x26, 0x28 and
// 0x2C.
void SetColor(SDL_Renderer* renderer, uint32_t rgb) {
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                           static_cast<Uint8>(rgb), 0xFF);
}

constexpr uint32_t kBody = 0x26282C;
constexpr uint32_t kBezel = 0x101114;
constexpr uint32_t kKeyFace = 0x4A4E56;
constexpr uint32_t kKeyPressed = 0x8A929E;
constexpr uint32_t kKeyEdge = 0x15161A;
constexpr uint32_t kLabel = 0xF0F0F0;

// The drawn handset: its layout and the labels of its keys as textures.
class Skin {
  public:
    // Renders the labels once, at their final size, so Draw has nothing to do but copy them. A
    // different scale needs a new Skin.
    Skin(SDL_Renderer* renderer, int scale, WindowHost& host)
        : layout_(HandsetLayout()), scale_(scale) {
        for (const SkinKey& key : layout_.keys) {
            SDL_Rect r = Scaled(key.rect, scale);
            handset::gdi::Surface mask = host.KeyLabel(key.label, key.letters, r.w, r.h, scale);
            for (uint32_t& pixel : mask.pixels) {
                // The low byte of the mask says how much of the pixel the letter covers. 0x80
                // becomes 0x80F0F0F0, the label colour at half strength; kLabel's top byte is zero
                // and leaves the alpha alone.
                pixel = ((pixel & 0xFF) << 24) | kLabel; // coverage as alpha
            }
            SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                     SDL_TEXTUREACCESS_STATIC, r.w, r.h);
            if (texture) {
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
                Upload(texture, mask);
            }
            // Added even when null, because Draw finds a label by its key's index. A missing
            // texture leaves that key blank.
            labels_.emplace_back(texture);
        }
    }

    const SkinLayout& Layout() const { return layout_; }

    void Draw(SDL_Renderer* renderer, UINT pressed) const {
        SetColor(renderer, kBody);
        SDL_RenderClear(renderer);
        const RECT& screen = layout_.screen;
        const RECT bezel{screen.left - 2, screen.top - 2, screen.right + 2, screen.bottom + 2};
        SetColor(renderer, kBezel);
        SDL_Rect bezelRect = Scaled(bezel, scale_);
        SDL_RenderFillRect(renderer, &bezelRect);
        for (size_t i = 0; i < layout_.keys.size(); ++i) {
            const SkinKey& key = layout_.keys[i];
            // `pressed` is 0 when nothing is held, and no key in the layout has the code 0.
            const bool down = key.vk == pressed;
            SDL_Rect r = Scaled(key.rect, scale_);
            SetColor(renderer, kKeyEdge);
            SDL_RenderFillRect(renderer, &r);
            // The edge colour stays visible around the face: at scale 2 a key of 96 x 32 gets a
            // face of 94 x 30, one pixel in on each side.
            SDL_Rect face{r.x + scale_ / 2, r.y + scale_ / 2, r.w - scale_, r.h - scale_};
            SetColor(renderer, down ? kKeyPressed : kKeyFace);
            SDL_RenderFillRect(renderer, &face);
            // A held key sinks a little.
            const int shift = down ? std::max(1, scale_ / 2) : 0;
            if (key.shape != KeyShape::Plain) {
                DrawArrow(renderer, face, key.shape, shift);
            }
            if (labels_[i]) {
                SDL_Rect at{r.x + shift, r.y + shift, r.w, r.h};
                SDL_RenderCopy(renderer, labels_[i].get(), nullptr, &at);
            }
        }
    }

  private:
    static void DrawArrow(SDL_Renderer* renderer, const SDL_Rect& face, KeyShape shape, int shift) {
        const float cx = static_cast<float>(face.x + face.w / 2 + shift);
        const float cy = static_cast<float>(face.y + face.h / 2 + shift);
        // Half the arrow's extent, a quarter of the face's shorter side. A pad arm at scale 2 has
        // a face of 30 x 30, so the tip lies 7.5 pixels from the centre.
        const float s = static_cast<float>(std::min(face.w, face.h)) / 4;
        SDL_FPoint tip{}, a{}, b{};
        switch (shape) {
        case KeyShape::Up: tip = {cx, cy - s}, a = {cx - s, cy + s}, b = {cx + s, cy + s}; break;
        case KeyShape::Down: tip = {cx, cy + s}, a = {cx - s, cy - s}, b = {cx + s, cy - s}; break;
        case KeyShape::Left: tip = {cx - s, cy}, a = {cx + s, cy - s}, b = {cx + s, cy + s}; break;
        // Stands for Right; Draw does not call this for Plain keys.
        default: tip = {cx + s, cy}, a = {cx - s, cy - s}, b = {cx - s, cy + s}; break;
        }
        const SDL_Color color{static_cast<Uint8>(kLabel >> 16), static_cast<Uint8>(kLabel >> 8),
                              static_cast<Uint8>(kLabel), 0xFF};
        const SDL_Vertex vertices[] = {{tip, color, {}}, {a, color, {}}, {b, color, {}}};
        SDL_RenderGeometry(renderer, nullptr, vertices, 3, nullptr, 0);
    }

    SkinLayout layout_;
    int scale_;
    // Same order and length as layout_.keys. The textures belong to the renderer, so a Skin must
    // be destroyed before it.
    std::vector<SdlPtr<SDL_Texture>> labels_;
};

} // namespace

void HandsetWindowDisplayLost(const char* why) {
    if (WindowHost* host = runningHost.load()) {
        host->DisplayLost(why);
    }
    std::fprintf(stderr, "vantorel: %s\n", why);
    // Ends the process without destructors or exit handlers, so nothing tries to clean up SDL
    // objects on a display that is gone.
    std::_Exit(1);
}

void RaiseHandsetWindow() {
    // Zero before the loop starts and after it ends, and then there is nothing to raise. The event
    // carries the request to the loop, so SDL_RaiseWindow runs on the window's own thread.
    if (Uint32 type = raiseEvent.load()) {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    }
}

int RunHandsetWindow(WindowHost& host, int scale, const std::string& title) {
    using handset::screen::kHeight;
    using handset::screen::kWidth;
    // Clears `runningHost` on every return, the early ones for a failed window or renderer
    // included.
    struct Running {
        explicit Running(WindowHost& host) { runningHost = &host; }
        ~Running() { runningHost = nullptr; }
    } running(host);
    const SkinLayout layout = HandsetLayout();
    // A scale of 0 asks for the largest that fits the first display. If its size cannot be read,
    // the smallest scale with drawn keys is used.
    if (scale == 0) {
        SDL_Rect usable{};
        scale = SDL_GetDisplayUsableBounds(0, &usable) == 0
                    ? FittingScale(layout, SIZE{usable.w, usable.h}, kTitleBar, kMaxScale)
                    : kMinSkinScale;
    }
    const bool skinned = scale >= kMinSkinScale;
    const SIZE size = WindowSize(layout, scale);
    const int width = size.cx;
    const int height = size.cy;
    // Screen pixels stay sharp squares when scaled.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The window's own pixels, not a GL texture behind them (see the renderer below).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window is declared first, then the renderer, then the textures and the skin. They are
    // destroyed in reverse, so that no texture outlives its renderer and no renderer its window.
    SdlPtr<SDL_Window> window(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                               SDL_WINDOWPOS_CENTERED, width, height,
                                               SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE));
    if (!window) {
        std::fprintf(stderr, "vantorel: cannot open a window: %s\n", SDL_GetError());
        return host.End(true);
    }
    // A screen this small needs no GPU; the software renderer copies its pixels exactly
    // and needs no GL driver.
    SdlPtr<SDL_Renderer> renderer(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    SdlPtr<SDL_Texture> screen, legendTexture;
    std::unique_ptr<Skin> skin;
    if (renderer) {
        screen.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight));
        if (skinned) {
            skin = std::make_unique<Skin>(renderer.get(), scale, host);
        } else {
            handset::gdi::Surface legend = host.KeyLegend(scale);
            legendTexture.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGB888,
                                                  SDL_TEXTUREACCESS_STATIC, legend.width,
                                                  legend.height));
            if (legendTexture) {
                Upload(legendTexture.get(), legend);
            }
        }
    }
    // A resized window shows the handset whole, scaled, its aspect kept (bars beside it);
    // SDL gives mouse positions in the handset's own window pixels still.
    if (renderer) {
        SDL_RenderSetLogicalSize(renderer.get(), width, height);
    }
    // Covers a failed renderer too, since `screen` then stays null. Of the skin and the legend
    // just one is made, depending on the scale.
    if (!screen || (!skin && !legendTexture)) {
        std::fprintf(stderr, "vantorel: cannot draw into the window: %s\n", SDL_GetError());
        return host.End(true);
    }
    raiseEvent = SDL_RegisterEvents(1);

    const SDL_Rect screenRect =
        skinned ? Scaled(layout.screen, scale) : SDL_Rect{0, 0, kWidth * scale, kHeight * scale};
    const SDL_Rect legendRect{0, kHeight * scale, kWidth * scale, kLegendHeight * scale};
    // Set by SDL_QUIT. It stays false when the loop ends because the host stopped running, and End
    // is told which it was.
    bool closed = false;
    {
        // Lives in this inner block so that its thread is joined before End is called; no Press or
        // Type can still be running then.
        InputQueue input(host);
        SDL_StartTextInput();
        uint64_t shown = 0;
        // Forces the first picture even if the host's generation is still 0. Later it marks
        // changes the host does not know of, such as a pressed key or an uncovered window.
        bool exposed = true;
        UINT pressed = 0; // the drawn key held down, by mouse or keyboard
        while (!closed && host.Running()) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, kFrameMs)) {
                // Takes all waiting events before drawing, so a burst of them costs one redraw.
                do {
                    if (event.type == SDL_QUIT) {
                        closed = true;
                    } else if (event.type == SDL_KEYDOWN) {
                        if (auto vk = KeypadKey(event.key.keysym.sym)) {
                            // The press is all the host gets. A release changes the drawing below
                            // and is not passed on.
                            input.Push(*vk);
                            pressed = *vk;
                            exposed = true;
                        }
                    } else if (event.type == SDL_KEYUP) {
                        // Letting go of another key leaves the highlighted one down.
                        if (pressed != 0 && KeypadKey(event.key.keysym.sym) == pressed) {
                            pressed = 0;
                            exposed = true;
                        }
                    } else if (event.type == SDL_MOUSEBUTTONDOWN &&
                               event.button.button == SDL_BUTTON_LEFT && skinned) {
                        if (auto vk = KeyAt(layout, scale, event.button.x, event.button.y)) {
                            input.Push(*vk);
                            pressed = *vk;
                            exposed = true;
                        }
                    } else if (event.type == SDL_MOUSEBUTTONUP &&
                               event.button.button == SDL_BUTTON_LEFT) {
                        // Wherever the pointer is by now, so dragging off a key does not leave it
                        // drawn as held.
                        pressed = 0;
                        exposed = true;
                    } else if (event.type == SDL_TEXTINPUT) {
                        // Copied into a string because `event` is overwritten by the next poll
                        // while the worker may still be using the text.
                        input.Push(std::string(event.text.text));
                    } else if (event.type == SDL_WINDOWEVENT) {
                        exposed = true;
                    } else if (event.type == raiseEvent.load()) {
                        SDL_RaiseWindow(window.get());
                    }
                } while (SDL_PollEvent(&event));
            }
            // Read before the picture is fetched. If the screen changes in between, the number
            // differs on the next pass and it is drawn again; read afterwards, that change could
            // be missed.
            const uint64_t generation = host.ScreenGeneration();
            if (generation != shown || exposed) {
                shown = generation;
                exposed = false;
                Upload(screen.get(), host.Screen());
                if (skin) {
                    skin->Draw(renderer.get(), pressed);
                } else {
                    SDL_RenderClear(renderer.get());
                    SDL_RenderCopy(renderer.get(), legendTexture.get(), nullptr, &legendRect);
                }
                // Comes after the skin or the legend, because both of those paths clear the whole
                // window first.
                SDL_RenderCopy(renderer.get(), screen.get(), nullptr, &screenRect);
                SDL_RenderPresent(renderer.get());
            }
        }
        SDL_StopTextInput();
        // From here RaiseHandsetWindow does nothing, as no loop is left to take its event.
        raiseEvent = 0;
    }
    // Closing the window is pulling the battery: no orderly shutdown.
    return host.End(closed);
}

} // namespace vantorel
