/*
 * Opens SDL2 at run time and fills a table of function pointers, so that the rest of the host
 * calls SDL through an SdlLibrary. open() loads the file, looks up each call by its exported name
 * and hands the table out only when all the lookups succeeded. On failure the caller gets nullptr
 * and, if it passed a string, the reason.
 */
#include "sdl_library.h"

#include "run_time_library.h"

namespace lk {

std::string SdlLibrary::defaultFile() {
#ifdef __ANDROID__
  return "libSDL2.so";  // as SDL's Android project builds it
#else
  // The run-time name of the library; the plain libSDL2.so is usually a link that comes with the
  // development package, so a player's machine may lack it.
  return "libSDL2-2.0.so.0";
#endif
}

// All or nothing: a caller that gets a non-null pointer can use each member without testing it, so
// a new member in the struct needs its own find line here.
std::shared_ptr<const SdlLibrary> SdlLibrary::open(std::string* error, const std::string& file) {
  // Never unloaded: its video and audio drivers keep threads and handlers that must not outlive their code.
  RunTimeLibrary calls(file);
  if (!calls.opened()) {
    if (error) *error = calls.openFault();
    return nullptr;
  }
  // The constructor is private, which rules out make_shared. It also leaves the pointers without a
  // value, so the object must not leave this function before complete() has been checked.
  std::shared_ptr<SdlLibrary> lib(new SdlLibrary);
  // Each string must be the exact exported C name. The member's type comes from the SDL headers by
  // decltype, so only the name is left for run time to check.
  calls.find(lib->init, "SDL_Init");
  calls.find(lib->quit, "SDL_Quit");
  calls.find(lib->initSubSystem, "SDL_InitSubSystem");
  calls.find(lib->quitSubSystem, "SDL_QuitSubSystem");
  calls.find(lib->wasInit, "SDL_WasInit");
  calls.find(lib->getError, "SDL_GetError");
  calls.find(lib->setHint, "SDL_SetHint");
  calls.find(lib->free, "SDL_free");
  calls.find(lib->createWindow, "SDL_CreateWindow");
  calls.find(lib->destroyWindow, "SDL_DestroyWindow");
  calls.find(lib->getWindowSize, "SDL_GetWindowSize");
  calls.find(lib->setWindowSize, "SDL_SetWindowSize");
  calls.find(lib->getWindowDisplayIndex, "SDL_GetWindowDisplayIndex");
  calls.find(lib->getWindowSurface, "SDL_GetWindowSurface");
  calls.find(lib->updateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects");
  calls.find(lib->getCurrentDisplayMode, "SDL_GetCurrentDisplayMode");
  calls.find(lib->getDisplayUsableBounds, "SDL_GetDisplayUsableBounds");
  calls.find(lib->getDisplayDpi, "SDL_GetDisplayDPI");
  calls.find(lib->createRenderer, "SDL_CreateRenderer");
  calls.find(lib->destroyRenderer, "SDL_DestroyRenderer");
  calls.find(lib->getRendererInfo, "SDL_GetRendererInfo");
  calls.find(lib->getRendererOutputSize, "SDL_GetRendererOutputSize");
  calls.find(lib->glGetProcAddress, "SDL_GL_GetProcAddress");
  calls.find(lib->renderPresent, "SDL_RenderPresent");
  calls.find(lib->renderReadPixels, "SDL_RenderReadPixels");
  calls.find(lib->renderTargetSupported, "SDL_RenderTargetSupported");
  calls.find(lib->setRenderTarget, "SDL_SetRenderTarget");
  calls.find(lib->renderSetClipRect, "SDL_RenderSetClipRect");
  calls.find(lib->setRenderDrawBlendMode, "SDL_SetRenderDrawBlendMode");
  calls.find(lib->setRenderDrawColor, "SDL_SetRenderDrawColor");
  calls.find(lib->renderFillRect, "SDL_RenderFillRect");
  calls.find(lib->renderFillRectF, "SDL_RenderFillRectF");
  calls.find(lib->renderCopy, "SDL_RenderCopy");
  calls.find(lib->renderCopyF, "SDL_RenderCopyF");
  calls.find(lib->renderCopyExF, "SDL_RenderCopyExF");
  // SDL has had this call since 2.0.18, the version named in the message below; an older library
  // opens but fails at complete().
  calls.find(lib->renderGeometry, "SDL_RenderGeometry");
  calls.find(lib->composeCustomBlendMode, "SDL_ComposeCustomBlendMode");
  calls.find(lib->createTexture, "SDL_CreateTexture");
  calls.find(lib->destroyTexture, "SDL_DestroyTexture");
  calls.find(lib->updateTexture, "SDL_UpdateTexture");
  calls.find(lib->lockTexture, "SDL_LockTexture");
  calls.find(lib->unlockTexture, "SDL_UnlockTexture");
  calls.find(lib->setTextureBlendMode, "SDL_SetTextureBlendMode");
  calls.find(lib->setTextureScaleMode, "SDL_SetTextureScaleMode");
  calls.find(lib->setTextureColorMod, "SDL_SetTextureColorMod");
  calls.find(lib->setTextureAlphaMod, "SDL_SetTextureAlphaMod");
  calls.find(lib->createSystemCursor, "SDL_CreateSystemCursor");
  calls.find(lib->freeCursor, "SDL_FreeCursor");
  calls.find(lib->setCursor, "SDL_SetCursor");
  calls.find(lib->pollEvent, "SDL_PollEvent");
  calls.find(lib->waitEvent, "SDL_WaitEvent");
  calls.find(lib->waitEventTimeout, "SDL_WaitEventTimeout");
  calls.find(lib->pushEvent, "SDL_PushEvent");
  calls.find(lib->hasScreenKeyboardSupport, "SDL_HasScreenKeyboardSupport");
  calls.find(lib->startTextInput, "SDL_StartTextInput");
  calls.find(lib->stopTextInput, "SDL_StopTextInput");
  calls.find(lib->disableScreenSaver, "SDL_DisableScreenSaver");
  calls.find(lib->enableScreenSaver, "SDL_EnableScreenSaver");
  calls.find(lib->openUrl, "SDL_OpenURL");
  // The string this returns is allocated by SDL and has to be released through `free` above, not
  // the program's own.
  calls.find(lib->getPrefPath, "SDL_GetPrefPath");
  calls.find(lib->rwFromFile, "SDL_RWFromFile");
  // SDL_LoadWAV is a macro in SDL2 and has no symbol to look up, hence this function together with
  // rwFromFile. Its buffer is released with freeWav.
  calls.find(lib->loadWavRw, "SDL_LoadWAV_RW");
  calls.find(lib->freeWav, "SDL_FreeWAV");
  calls.find(lib->newAudioStream, "SDL_NewAudioStream");
  calls.find(lib->audioStreamPut, "SDL_AudioStreamPut");
  calls.find(lib->audioStreamGet, "SDL_AudioStreamGet");
  calls.find(lib->audioStreamAvailable, "SDL_AudioStreamAvailable");
  calls.find(lib->audioStreamFlush, "SDL_AudioStreamFlush");
  calls.find(lib->freeAudioStream, "SDL_FreeAudioStream");
  calls.find(lib->mixAudioFormat, "SDL_MixAudioFormat");
  // Tested once after all the lookups, so a single check covers the whole table; the half-filled
  // object is dropped on return.
  if (!calls.complete()) {
    if (error) *error = file + " has no " + calls.missing() + " (SDL 2.0.18 or later is needed)";
    return nullptr;
  }
  return lib;
}

}  // namespace lk
