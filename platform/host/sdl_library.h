// SDL2, opened by a window run rather than linked: it and the libraries it links (X11, Wayland,
// PulseAudio, ALSA, libdecor and their own, some forty) serve only the window, yet a linked SDL2 was
// loaded by every run, a third of a headless start-up's time before main.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace lk {

struct SdlLibrary {
  decltype(&::SDL_Init) init;
  decltype(&::SDL_Quit) quit;
  decltype(&::SDL_InitSubSystem) initSubSystem;
  decltype(&::SDL_QuitSubSystem) quitSubSystem;
  decltype(&::SDL_WasInit) wasInit;
  decltype(&::SDL_GetError) getError;
  decltype(&::SDL_SetHint) setHint;
  decltype(&::SDL_free) free;
  decltype(&::SDL_CreateWindow) createWindow;
  decltype(&::SDL_DestroyWindow) destroyWindow;
  decltype(&::SDL_GetWindowSize) getWindowSize;
  decltype(&::SDL_SetWindowSize) setWindowSize;
  decltype(&::SDL_GetWindowDisplayIndex) getWindowDisplayIndex;
  decltype(&::SDL_GetWindowSurface) getWindowSurface;
  decltype(&::SDL_UpdateWindowSurfaceRects) updateWindowSurfaceRects;
  decltype(&::SDL_GetCurrentDisplayMode) getCurrentDisplayMode;
  decltype(&::SDL_GetDisplayUsableBounds) getDisplayUsableBounds;
  decltype(&::SDL_GetDisplayDPI) getDisplayDpi;
  decltype(&::SDL_CreateRenderer) createRenderer;
  decltype(&::SDL_DestroyRenderer) destroyRenderer;
  decltype(&::SDL_GetRendererInfo) getRendererInfo;
  decltype(&::SDL_GetRendererOutputSize) getRendererOutputSize;
  decltype(&::SDL_GL_GetProcAddress) glGetProcAddress;
  decltype(&::SDL_RenderPresent) renderPresent;
  decltype(&::SDL_RenderReadPixels) renderReadPixels;
  decltype(&::SDL_RenderTargetSupported) renderTargetSupported;
  decltype(&::SDL_SetRenderTarget) setRenderTarget;
  decltype(&::SDL_RenderSetClipRect) renderSetClipRect;
  decltype(&::SDL_SetRenderDrawBlendMode) setRenderDrawBlendMode;
  decltype(&::SDL_SetRenderDrawColor) setRenderDrawColor;
  decltype(&::SDL_RenderFillRect) renderFillRect;
  decltype(&::SDL_RenderFillRectF) renderFillRectF;
  decltype(&::SDL_RenderCopy) renderCopy;
  decltype(&::SDL_RenderCopyF) renderCopyF;
  decltype(&::SDL_RenderCopyExF) renderCopyExF;
  decltype(&::SDL_RenderGeometry) renderGeometry;
  decltype(&::SDL_ComposeCustomBlendMode) composeCustomBlendMode;
  decltype(&::SDL_CreateTexture) createTexture;
  decltype(&::SDL_DestroyTexture) destroyTexture;
  decltype(&::SDL_UpdateTexture) updateTexture;
  decltype(&::SDL_LockTexture) lockTexture;
  decltype(&::SDL_UnlockTexture) unlockTexture;
  decltype(&::SDL_SetTextureBlendMode) setTextureBlendMode;
  decltype(&::SDL_SetTextureScaleMode) setTextureScaleMode;
  decltype(&::SDL_SetTextureColorMod) setTextureColorMod;
  decltype(&::SDL_SetTextureAlphaMod) setTextureAlphaMod;
  decltype(&::SDL_CreateSystemCursor) createSystemCursor;
  decltype(&::SDL_FreeCursor) freeCursor;
  decltype(&::SDL_SetCursor) setCursor;
  decltype(&::SDL_PollEvent) pollEvent;
  decltype(&::SDL_WaitEvent) waitEvent;
  decltype(&::SDL_WaitEventTimeout) waitEventTimeout;
  decltype(&::SDL_PushEvent) pushEvent;
  decltype(&::SDL_HasScreenKeyboardSupport) hasScreenKeyboardSupport;
  decltype(&::SDL_StartTextInput) startTextInput;
  decltype(&::SDL_StopTextInput) stopTextInput;
  decltype(&::SDL_DisableScreenSaver) disableScreenSaver;
  decltype(&::SDL_EnableScreenSaver) enableScreenSaver;
  decltype(&::SDL_OpenURL) openUrl;
  decltype(&::SDL_GetPrefPath) getPrefPath;
  decltype(&::SDL_RWFromFile) rwFromFile;
  decltype(&::SDL_LoadWAV_RW) loadWavRw;
  decltype(&::SDL_FreeWAV) freeWav;
  decltype(&::SDL_NewAudioStream) newAudioStream;
  decltype(&::SDL_AudioStreamPut) audioStreamPut;
  decltype(&::SDL_AudioStreamGet) audioStreamGet;
  decltype(&::SDL_AudioStreamAvailable) audioStreamAvailable;
  decltype(&::SDL_AudioStreamFlush) audioStreamFlush;
  decltype(&::SDL_FreeAudioStream) freeAudioStream;
  decltype(&::SDL_MixAudioFormat) mixAudioFormat;

  // The library of the version these headers describe; `file` names another (for tests). nullptr when
  // it cannot be opened or lacks a call, with *error (when given) saying which.
  static std::shared_ptr<const SdlLibrary> open(std::string* error = nullptr, const std::string& file = defaultFile());
  static std::string defaultFile();

 private:
  SdlLibrary() = default;
};

}  // namespace lk
