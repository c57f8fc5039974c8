// MixerApp: the start-up and shutdown orders.
#include "mixer/app/mixer_app.h"

#include "mixer/app/main_window.h"
#include "mixer/app/window_messages.h"
#include "mixer/deck/tempo_range.h"
#include "mixer/deck/track_info_cache.h"
#include "mixer/output/audio_engine.h"
#include "mixer/screen/direct_draw_display.h"
#include "mixer/screen/gdi_display.h"
#include "mixer/screen/screen_regions.h"
#include "mixer/screen/skin_cursor.h"
#include "mixer/screen/skin_resources.h"
#include "mixer/surface/panel_fonts.h"

namespace mixotron {

namespace {

struct RawSlot {
  int id;
  int width;
  int height;
};

}  // namespace

int MixerApp::onCreate(MainWindow* window) {
  mainWindow = window;
  settings.load(fatalMessage);
  if (failed()) return -1;
  if (!createDisplay()) return -1;
  if (!showStartupPicture()) return -1;
  // The extended controls (the splitter that stands for the rebar) always exist.
  rebarAvailable = true;
  trackInfoCache = std::make_unique<TrackInfoCache>(settings.optimizedBeatDetection);
  setShownTempoRange(TempoRange::fromSetting(settings.tempoRange));  // both decks' tempos
  audioEngine = std::make_unique<AudioEngine>(settings, *this, trackInfoCache.get(), fatalMessage);
  if (failed()) return -1;
  if (!loadSkin()) return -1;
  loadCursors();
  createFonts();
  prepareFrame();
  createBrowserControls();
  if (failed()) return -1;
  captureJoystick();
  midiControllers = startMidiControllers(commands(), commandHost(), mainWindow, openControllerLearn);
  switchView(1);
  selectDeck(0);
  timers.start(TIMER_PANELS, kPanelRefreshPeriodMs, mainWindow);
  return 0;
}

bool MixerApp::createDisplay() {
  if (settings.useGdi) {
    display = std::make_unique<GdiDisplay>(*this, *mainWindow, fatalMessage);
  } else {
    display = std::make_unique<DirectDrawDisplay>(*this, *mainWindow, fatalMessage);
  }
  if (failed()) return false;
  display->publish();
  return true;
}

bool MixerApp::showStartupPicture() {
  std::unique_ptr<SkinImage> startup =
      SkinImage::loadRaw(skin::RAW_STARTUP, kScreenWidth, kScreenHeight, fatalMessage);
  if (failed()) return false;
  mainWindow->showStartupPicture(startup->picture);
  startup->release();
  return true;
}

bool MixerApp::loadSkin() {
  const std::pair<std::unique_ptr<SkinImage>*, RawSlot> raws[] = {
      {&topImage, {skin::RAW_TOP, 800, 300}},
      {&topPressedImage, {skin::RAW_TOP_PRESSED, 800, 50}},
      {&panelImage[0], {skin::RAW_PANEL_0, 800, 300}},
      {&panelImage[1], {skin::RAW_PANEL_1, 800, 300}},
      {&pressedImage[0], {skin::RAW_PRESSED_0, 400, 300}},
      {&pressedImage[1], {skin::RAW_PRESSED_1, 400, 300}},
  };
  for (const auto& [slot, raw] : raws) {
    *slot = SkinImage::loadRaw(raw.id, raw.width, raw.height, fatalMessage);
    if (failed()) return false;
  }
  const std::pair<std::unique_ptr<SkinImage>*, int> bitmaps[] = {
      {&pitchMarker, skin::BITMAP_PITCH_MARKER},
      {&pitchMarkerMask, skin::BITMAP_PITCH_MARKER_MASK},
      {&padMarker, skin::BITMAP_PAD_MARKER},
      {&padMarkerMask, skin::BITMAP_PAD_MARKER_MASK},
  };
  for (const auto& [slot, id] : bitmaps) {
    *slot = SkinImage::loadBitmap(id, fatalMessage);
    if (failed()) return false;
  }
  frame = SkinImage::loadRaw(0, kScreenWidth, kScreenHeight, fatalMessage);
  if (failed()) return false;
  mainWindow->forgetStartupPicture();
  return true;
}

void MixerApp::loadCursors() {
  cursorDropOne = loadSkinCursor(skin::CURSOR_DROP_ONE);
  cursorNoDropOne = loadSkinCursor(skin::CURSOR_NO_DROP_ONE);
  cursorDropMany = loadSkinCursor(skin::CURSOR_DROP_MANY);
  cursorNoDropMany = loadSkinCursor(skin::CURSOR_NO_DROP_MANY);
  cursorScratch = loadSkinCursor(skin::CURSOR_SCRATCH);
}

void MixerApp::createFonts() {
  const PanelFonts fonts = makePanelFonts();
  fontLarge = fonts.large;
  fontMedium = fonts.medium;
  fontSmall = fonts.small;
}
// The frame draws text without a background box, in fontMedium, and lines with
// the white pen, unless a drawing step selects otherwise.
void MixerApp::prepareFrame() {
  frameOldFont = frame->selectFont(*fontMedium);
  frameOldPen = frame->selectPen(QPen(Qt::white));
}

void MixerApp::onDestroy() {
  killTimers();
  if (joystickCaptured) releaseJoystick();
  destroyBrowserControls();
  deckEntries[0].reset();
  deckEntries[1].reset();
  restoreFrame();
  fontSmall.reset();
  fontMedium.reset();
  fontLarge.reset();
  releaseSkin();
  display.reset();
  audioEngine.reset();
  trackInfoCache.reset();
  settings.save(rebarAvailable);
}

void MixerApp::killTimers() {
  if (mixTimerActive) timers.kill(TIMER_MIX);
  if (historyTimer[0]) timers.kill(TIMER_HISTORY_0);
  if (historyTimer[1]) timers.kill(TIMER_HISTORY_1);
  // The panel refresh must not outlive the skin it draws with.
  timers.kill(TIMER_PANELS);
}

void MixerApp::restoreFrame() {
  if (!frame) return;
  if (frameOldFont) frame->selectFont(*frameOldFont);
  if (frameOldPen) frame->selectPen(*frameOldPen);
  frameOldFont.reset();
  frameOldPen.reset();
}

void MixerApp::releaseSkin() {
  std::unique_ptr<SkinImage>* inOrder[] = {
      &topImage,        &topPressedImage, &panelImage[0], &panelImage[1],
      &pressedImage[0], &pressedImage[1], &pitchMarker,   &pitchMarkerMask,
      &padMarker,       &padMarkerMask,   &frame,
  };
  for (std::unique_ptr<SkinImage>* image : inOrder) {
    if (*image) (*image)->release();
    image->reset();
  }
}

}  // namespace mixotron
