#!/usr/bin/python3
"""Runs Debian's Orca with its speech written down only: every utterance goes to the debug log
("SPEECH OUTPUT: '...'") and none to a speech server.

    /usr/bin/python3 tests/support/orca_silent.py PREFS_DIR DEBUG_LOG

Orca's settings are its defaults (kept in PREFS_DIR) but for the speech server: a silent one
in place of speech-dispatcher, which without an audio device holds up Orca's loop for about a
minute, and every key of the application with it. Speech stays on, so Orca decides what to say
exactly as it does for a listener. Started like this and not as /usr/bin/orca, it does not
refuse to run beside an Orca the same user already runs (another test's)."""

import sys
import types

from orca import debug, settings, speechserver


class SilentServer(speechserver.SpeechServer):
    """A speech server that says nothing."""

    _instance = None

    @staticmethod
    def getFactoryName():
        return "silent"

    @staticmethod
    def getSpeechServers():
        return [SilentServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SilentServer._instance is None:
            SilentServer._instance = SilentServer()
        return SilentServer._instance

    @staticmethod
    def shutdownActiveServers():
        pass

    def getInfo(self):
        return ["silent", "silent"]

    def getVoiceFamilies(self):
        return []

    def speak(self, text=None, acss=None, interrupt=True):
        pass

    def speakCharacter(self, character, acss=None):
        pass

    def speakKeyEvent(self, event, acss=None):
        pass

    def sayAll(self, utteranceIterator, progressCallback):
        pass

    def stop(self):
        pass

    def shutdown(self):
        pass


def main():
    prefs, log = sys.argv[1:3]
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(log, "w", encoding="utf-8", buffering=1)

    factory = types.ModuleType("silent_speech")
    factory.SpeechServer = SilentServer
    sys.modules[factory.__name__] = factory
    settings.speechServerFactory = factory.__name__
    settings.speechFactoryModules = [factory.__name__]
    settings.speechServerInfo = None

    from orca import orca  # after the settings above: Orca reads them as its defaults

    manager = orca.getSettingsManager()
    manager.activate(prefs, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
