#include "client/newinfo/alert_sound.h"

#include <QSoundEffect>
#include <QUrl>

// Resources of a static library are registered by name from code that is linked in.
static void RegisterAlertSoundResource() { Q_INIT_RESOURCE(alert_sound); }

void PlayAlertSound() {
  static QSoundEffect* effect = [] {
    RegisterAlertSoundResource();
    auto* e = new QSoundEffect;
    e->setSource(QUrl(QStringLiteral("qrc:/newinfo/tada.wav")));
    e->setVolume(0.8f);
    return e;
  }();
  effect->play();
}
