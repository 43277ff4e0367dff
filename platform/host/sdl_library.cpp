#include "sdl_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace lk {

std::string SdlLibrary::defaultFile() {
#ifdef __ANDROID__
  return "libSDL2.so";  // as SDL's Android project builds it
#else
  return "libSDL2-2.0.so.0";
#endif
}

std::shared_ptr<const SdlLibrary> SdlLibrary::open(std::string* error, const std::string& file) {
  // Never unloaded: its video and audio drivers keep threads and handlers that must not outlive their code.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    if (error) {
      const char* why = dlerror();
      *error = why ? why : "cannot open " + file;
    }
    return nullptr;
  }
  std::shared_ptr<SdlLibrary> lib(new SdlLibrary);
  std::string missing;
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
    if (!fn && missing.empty()) missing = name;
  };
  bind(lib->init, "SDL_Init");
  bind(lib->quit, "SDL_Quit");
  bind(lib->initSubSystem, "SDL_InitSubSystem");
  bind(lib->quitSubSystem, "SDL_QuitSubSystem");
  bind(lib->wasInit, "SDL_WasInit");
  bind(lib->getError, "SDL_GetError");
  bind(lib->setHint, "SDL_SetHint");
  bind(lib->free, "SDL_free");
  bind(lib->createWindow, "SDL_CreateWindow");
  bind(lib->destroyWindow, "SDL_DestroyWindow");
  bind(lib->getWindowSize, "SDL_GetWindowSize");
  bind(lib->setWindowSize, "SDL_SetWindowSize");
  bind(lib->getWindowDisplayIndex, "SDL_GetWindowDisplayIndex");
  bind(lib->getWindowSurface, "SDL_GetWindowSurface");
  bind(lib->updateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects");
  bind(lib->getCurrentDisplayMode, "SDL_GetCurrentDisplayMode");
  bind(lib->getDisplayUsableBounds, "SDL_GetDisplayUsableBounds");
  bind(lib->getDisplayDpi, "SDL_GetDisplayDPI");
  bind(lib->createRenderer, "SDL_CreateRenderer");
  bind(lib->destroyRenderer, "SDL_DestroyRenderer");
  bind(lib->getRendererInfo, "SDL_GetRendererInfo");
  bind(lib->getRendererOutputSize, "SDL_GetRendererOutputSize");
  bind(lib->glGetProcAddress, "SDL_GL_GetProcAddress");
  bind(lib->renderPresent, "SDL_RenderPresent");
  bind(lib->renderReadPixels, "SDL_RenderReadPixels");
  bind(lib->renderTargetSupported, "SDL_RenderTargetSupported");
  bind(lib->setRenderTarget, "SDL_SetRenderTarget");
  bind(lib->renderSetClipRect, "SDL_RenderSetClipRect");
  bind(lib->setRenderDrawBlendMode, "SDL_SetRenderDrawBlendMode");
  bind(lib->setRenderDrawColor, "SDL_SetRenderDrawColor");
  bind(lib->renderFillRect, "SDL_RenderFillRect");
  bind(lib->renderFillRectF, "SDL_RenderFillRectF");
  bind(lib->renderCopy, "SDL_RenderCopy");
  bind(lib->renderCopyF, "SDL_RenderCopyF");
  bind(lib->renderCopyExF, "SDL_RenderCopyExF");
  bind(lib->renderGeometry, "SDL_RenderGeometry");
  bind(lib->composeCustomBlendMode, "SDL_ComposeCustomBlendMode");
  bind(lib->createTexture, "SDL_CreateTexture");
  bind(lib->destroyTexture, "SDL_DestroyTexture");
  bind(lib->updateTexture, "SDL_UpdateTexture");
  bind(lib->lockTexture, "SDL_LockTexture");
  bind(lib->unlockTexture, "SDL_UnlockTexture");
  bind(lib->setTextureBlendMode, "SDL_SetTextureBlendMode");
  bind(lib->setTextureScaleMode, "SDL_SetTextureScaleMode");
  bind(lib->setTextureColorMod, "SDL_SetTextureColorMod");
  bind(lib->setTextureAlphaMod, "SDL_SetTextureAlphaMod");
  bind(lib->createSystemCursor, "SDL_CreateSystemCursor");
  bind(lib->freeCursor, "SDL_FreeCursor");
  bind(lib->setCursor, "SDL_SetCursor");
  bind(lib->pollEvent, "SDL_PollEvent");
  bind(lib->waitEvent, "SDL_WaitEvent");
  bind(lib->waitEventTimeout, "SDL_WaitEventTimeout");
  bind(lib->pushEvent, "SDL_PushEvent");
  bind(lib->hasScreenKeyboardSupport, "SDL_HasScreenKeyboardSupport");
  bind(lib->startTextInput, "SDL_StartTextInput");
  bind(lib->stopTextInput, "SDL_StopTextInput");
  bind(lib->disableScreenSaver, "SDL_DisableScreenSaver");
  bind(lib->enableScreenSaver, "SDL_EnableScreenSaver");
  bind(lib->openUrl, "SDL_OpenURL");
  bind(lib->getPrefPath, "SDL_GetPrefPath");
  bind(lib->rwFromFile, "SDL_RWFromFile");
  bind(lib->loadWavRw, "SDL_LoadWAV_RW");
  bind(lib->freeWav, "SDL_FreeWAV");
  bind(lib->newAudioStream, "SDL_NewAudioStream");
  bind(lib->audioStreamPut, "SDL_AudioStreamPut");
  bind(lib->audioStreamGet, "SDL_AudioStreamGet");
  bind(lib->audioStreamAvailable, "SDL_AudioStreamAvailable");
  bind(lib->audioStreamFlush, "SDL_AudioStreamFlush");
  bind(lib->freeAudioStream, "SDL_FreeAudioStream");
  bind(lib->mixAudioFormat, "SDL_MixAudioFormat");
  if (!missing.empty()) {
    if (error) *error = file + " has no " + missing + " (SDL 2.0.18 or later is needed)";
    return nullptr;
  }
  return lib;
}

}  // namespace lk
