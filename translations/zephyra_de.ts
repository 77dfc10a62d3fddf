<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>FailureText</name>
    <message>
        <location filename="../Unit1/failure_text.cpp" line="+30"/>
        <source>the save folder is a file</source>
        <translation>der Speicherordner ist eine Datei</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the save folder is missing</source>
        <translation>der Speicherordner fehlt</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>no permission to write the file</source>
        <translation>keine Berechtigung, die Datei zu schreiben</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the save folder is read-only</source>
        <translation>der Speicherordner ist schreibgeschützt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the file&apos;s name is a link, which is not followed</source>
        <translation>der Dateiname ist ein Link, dem nicht gefolgt wird</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the file&apos;s name is taken by something that is not a file</source>
        <translation>der Dateiname ist von etwas belegt, das keine Datei ist</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>file error: %1</source>
        <translation>Dateifehler: %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>connection cut at %1 of %2 bytes</source>
        <translation>Verbindung abgebrochen bei %1 von %2 Bytes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>connection cut at %1 of an unknown number of bytes</source>
        <translation>Verbindung abgebrochen bei %1 von unbekannt vielen Bytes</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>resource changed: started again from byte 0</source>
        <translation>Quelle geändert: von Byte 0 an neu begonnen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>no stream address</source>
        <translation>keine Stream-Adresse</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>could not reach the server</source>
        <translation>Server nicht erreichbar</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the address is not http or https: its scheme is not one we fetch</source>
        <translation>die Adresse ist weder http noch https: ein solches Schema wird nicht abgerufen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>HTTP %1</source>
        <translation>HTTP %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the server sent a page instead of the video</source>
        <translation>der Server schickte eine Seite statt des Videos</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the server sent another part of the video than asked for</source>
        <translation>der Server schickte einen anderen Teil des Videos als verlangt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the server sent more than the %1 bytes announced</source>
        <translation>der Server schickte mehr als die angekündigten %1 Bytes</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the stream ended before the resumed bytes could be compared</source>
        <translation>der Stream endete, bevor die fortgesetzten Bytes verglichen werden konnten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>name taken: another download writes this file</source>
        <translation>Name belegt: ein anderer Download schreibt diese Datei</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>disk quota exceeded</source>
        <translation>Speicherkontingent überschritten</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>disk full</source>
        <translation>Datenträger voll</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>could not write the sidecar file</source>
        <translation>die Begleitdatei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the file changed on disk as the download went on</source>
        <translation>die Datei hat sich während des Downloads auf dem Datenträger geändert</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>could not position the file</source>
        <translation>die Datei konnte nicht positioniert werden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the file was removed while it downloaded</source>
        <translation>die Datei wurde während des Downloads entfernt</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the save folder can no longer be read: no permission</source>
        <translation>der Speicherordner kann nicht mehr gelesen werden: keine Berechtigung</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the save folder can no longer be reached: %1</source>
        <translation>der Speicherordner ist nicht mehr erreichbar: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the transfer failed: out of memory or a system error</source>
        <translation>die Übertragung schlug fehl: kein Speicher frei oder ein Systemfehler</translation>
    </message>
    <message>
        <location line="-38"/>
        <source>the key can&apos;t be fetched: HTTP %1</source>
        <translation>der Schlüssel kann nicht abgerufen werden: HTTP %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the key can&apos;t be fetched</source>
        <translation>der Schlüssel kann nicht abgerufen werden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the key can&apos;t be fetched: %1</source>
        <translation>der Schlüssel kann nicht abgerufen werden: %1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>segment %1 of %2: %3</source>
        <translation>Segment %1 von %2: %3</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>the key does not decrypt the segment</source>
        <translation>der Schlüssel entschlüsselt das Segment nicht</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the parts can&apos;t be joined: %1</source>
        <translation>die Teile lassen sich nicht zusammenfügen: %1</translation>
    </message>
</context>
<context>
    <name>zephyra::DetailsDialog</name>
    <message>
        <location filename="../Unit1/details_dialog.cpp" line="+46"/>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Address:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>File:</source>
        <translation>Datei:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Connections:</source>
        <translation>Verbindungen:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Speed:</source>
        <translation>Geschwindigkeit:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Reason:</source>
        <translation>Grund:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Started</source>
        <translation>Begonnen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ended</source>
        <translation>Beendet</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Reason</source>
        <translation>Grund</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Mb.</source>
        <translation>MB</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Tries</source>
        <translation>Versuche</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Tries in this session:</source>
        <translation>Versuche in dieser Sitzung:</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>none: the file was found whole on disk</source>
        <translation>keine: die Datei lag schon ganz auf der Platte</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 of %2 Mb.</source>
        <translation>%1 von %2 MB</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 Mb., the whole size not known yet</source>
        <translation>%1 MB, die ganze Größe noch unbekannt</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>none open</source>
        <translation>keine offen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>not receiving</source>
        <translation>empfängt nicht</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>removed from the list</source>
        <translation>aus der Liste entfernt</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>none</source>
        <translation>keiner</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>running</source>
        <translation>läuft</translation>
    </message>
</context>
<context>
    <name>zephyra::DownloadListDelegate</name>
    <message>
        <location filename="../Unit1/download_list_delegate.cpp" line="+210"/>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <location line="-69"/>
        <location line="+80"/>
        <source>receiving</source>
        <translation>empfange</translation>
    </message>
    <message>
        <location line="-84"/>
        <source>queued</source>
        <translation>wartet</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>starting</source>
        <translation>startet</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>paused</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>complete</source>
        <translation>fertig</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>incomplete</source>
        <translation>unvollständig</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>no source</source>
        <translation>keine Quelle</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>can&apos;t be opened</source>
        <translation>nicht zu öffnen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>pausing</source>
        <translation>hält an</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>deleting</source>
        <translation>wird gelöscht</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>%1, %2, %3%, %4 Mb.</source>
        <translation>%1, %2, %3 %, %4 MB</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%1 of %2 parts</source>
        <translation>%1 von %2 Teilen</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>retrying in %1 s (try %2 of %3)</source>
        <translation>neuer Versuch in %1 s (Versuch %2 von %3)</translation>
    </message>
    <message>
        <location line="-14"/>
        <source>%1, %2 left</source>
        <translation>%1, noch %2</translation>
    </message>
</context>
<context>
    <name>zephyra::HistoryDialog</name>
    <message>
        <location filename="../Unit1/history_dialog.cpp" line="+28"/>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Filter:</source>
        <translation>Suchen:</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Saved to</source>
        <translation>Gespeichert in</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>open</source>
        <translation>öffnen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>show in folder</source>
        <translation>im Ordner zeigen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>download again</source>
        <translation>erneut herunterladen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>zephyra::NewsPane</name>
    <message>
        <location filename="../Unit1/news_unavailable_page.cpp" line="+19"/>
        <source>The news can&apos;t be loaded.</source>
        <translation>Die Neuigkeiten können nicht geladen werden.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Download:</source>
        <translation>Herunterladen:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>type an address or a keyword above and press Enter.</source>
        <translation>oben eine Adresse oder ein Stichwort eingeben und Enter drücken.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Keys in the list:</source>
        <translation>Tasten in der Liste:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Enter opens the file, Ctrl+Enter shows it in the file manager, Shift+Enter opens its page, Del removes rows, Ctrl+Del their files too, Shift+F10 opens the menu.</source>
        <translation>Enter öffnet die Datei, Strg+Enter zeigt sie im Dateimanager, Umschalt+Enter öffnet ihre Seite, Entf entfernt Zeilen, Strg+Entf auch ihre Dateien, Umschalt+F10 öffnet das Menü.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Files go to:</source>
        <translation>Dateien landen in:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Several addresses:</source>
        <translation>Mehrere Adressen:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>press Ctrl+V in the list, drop links on the window, or run &lt;tt&gt;zephyra ADDRESS&lt;/tt&gt; to hand them to this window.</source>
        <translation>Strg+V in der Liste drücken, Links auf das Fenster ziehen oder &lt;tt&gt;zephyra ADRESSE&lt;/tt&gt; aufrufen, um sie diesem Fenster zu übergeben.</translation>
    </message>
</context>
<context>
    <name>zephyra::PopupMenu</name>
    <message>
        <location filename="../Unit1/Unit1_commands.cpp" line="+43"/>
        <source>&amp;open file (enter)</source>
        <translation>Datei ö&amp;ffnen (Enter)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;show file (ctrl+enter)</source>
        <translation>Datei &amp;zeigen (Strg+Enter)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;delete item (del)</source>
        <translation>Eintrag &amp;löschen (Entf)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>delete &amp;file (ctrl+del)</source>
        <translation>&amp;Datei löschen (Strg+Entf)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>s&amp;tart</source>
        <translation>S&amp;tarten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;restart</source>
        <translation>&amp;Neu starten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>open on &amp;youtube (shift+enter)</source>
        <translation>Auf &amp;Youtube öffnen (Umschalt+Enter)</translation>
    </message>
    <message>
        <location filename="../Unit1/Unit1_queue.cpp" line="+17"/>
        <source>move &amp;up (ctrl+up)</source>
        <translation>Nach &amp;oben (Strg+Hoch)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>move do&amp;wn (ctrl+down)</source>
        <translation>Nach &amp;unten (Strg+Runter)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;move to the top (ctrl+home)</source>
        <translation>An den &amp;Anfang (Strg+Pos1)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>move to the &amp;bottom (ctrl+end)</source>
        <translation>Ans &amp;Ende (Strg+Ende)</translation>
    </message>
    <message>
        <location filename="../Unit1/all_items_menu.cpp" line="+25"/>
        <source>pa&amp;use all (ctrl+p)</source>
        <translation>&amp;Alle anhalten (Strg+P)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>start al&amp;l (ctrl+r)</source>
        <translation>Alle fo&amp;rtsetzen (Strg+R)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>retry fa&amp;iled (ctrl+shift+r)</source>
        <translation>Fehlgeschlagene wi&amp;ederholen (Strg+Umschalt+R)</translation>
    </message>
</context>
<context>
    <name>zephyra::StreamChoiceDialog</name>
    <message>
        <location filename="../Unit1/stream_choice_dialog.cpp" line="+34"/>
        <source>sound</source>
        <translation>Ton</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>size unknown</source>
        <translation>Größe unbekannt</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 kbit/s</source>
        <translation>%1 kbit/s</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Choose stream</source>
        <translation>Stream wählen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>resolving...</source>
        <translation>wird aufgelöst...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Stream state</source>
        <translation>Stand der Streams</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Streams</source>
        <translation>Streams</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>audio only</source>
        <translation>nur Ton</translation>
    </message>
</context>
<context>
    <name>zephyra::TForm1</name>
    <message>
        <location filename="../Unit1/Unit1.cpp" line="+86"/>
        <source>URL to Youtube video or keyword:</source>
        <translation>Adresse eines Youtube-Videos oder Suchwort:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Save to:</source>
        <translation>Speichern in:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Loading...</source>
        <translation>Lade...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>settings</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <location line="+10"/>
        <location filename="../Unit1/Unit1_display.cpp" line="+88"/>
        <source>progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Downloads</source>
        <translation>Download-Liste</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Zephyra news</source>
        <translation>Zephyra-Neuigkeiten</translation>
    </message>
    <message>
        <location filename="../Unit1/queue_note.h" line="+20"/>
        <source>The queue can&apos;t be stored; it won&apos;t be restored</source>
        <translation>Die Liste wird nicht gespeichert und nicht wiederhergestellt</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The settings were damaged; fresh ones are used</source>
        <translation>Die Einstellungen waren beschädigt; neue werden verwendet</translation>
    </message>
    <message>
        <location filename="../Unit1/Unit1_display.cpp" line="+21"/>
        <source>download complete</source>
        <translation>Download abgeschlossen</translation>
    </message>
    <message>
        <location filename="../Unit1/Unit1_commands.cpp" line="+117"/>
        <source>There is no trash for these files. Delete them for good?</source>
        <translation>Für diese Dateien gibt es keinen Papierkorb. Endgültig löschen?</translation>
    </message>
    <message numerus="yes">
        <location line="-10"/>
        <source>Remove %n rows from the list? Their files stay.</source>
        <translation>
            <numerusform>%n Zeile aus der Liste entfernen? Ihre Datei bleibt.</numerusform>
            <numerusform>%n Zeilen aus der Liste entfernen? Ihre Dateien bleiben.</numerusform>
        </translation>
    </message>
    <message>
        <location line="-62"/>
        <source>p&amp;aste addresses (ctrl+v)</source>
        <translation>Adressen ein&amp;fügen (Strg+V)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>history...</source>
        <translation>Verlauf...</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>No program opens this file.</source>
        <translation>Kein Programm öffnet diese Datei.</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>No program opens web addresses.</source>
        <translation>Kein Programm öffnet Webadressen.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No web browser is set to open the video&apos;s page.</source>
        <translation>Kein Webbrowser ist eingerichtet, der die Seite des Videos öffnet.</translation>
    </message>
    <message>
        <location filename="../Unit1/Unit1_resolving.cpp" line="+18"/>
        <source>Download status</source>
        <translation>Download-Status</translation>
    </message>
    <message>
        <location filename="../Unit1/resolution_note.cpp" line="+45"/>
        <source>resolving...</source>
        <translation>wird aufgelöst...</translation>
    </message>
    <message>
        <location filename="../Unit1/Unit1_paste.cpp" line="+48"/>
        <source>ignored, not video addresses: %1</source>
        <translation>ignoriert, keine Videoadressen: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ignored, not video addresses:</source>
        <translation>ignoriert, keine Videoadressen:</translation>
    </message>
    <message>
        <location filename="../Unit1/download_again_offer.cpp" line="+14"/>
        <source>already downloaded on %1: %2</source>
        <translation>bereits heruntergeladen am %1: %2</translation>
    </message>
    <message>
        <location filename="../Unit1/Unit1_resolving.cpp" line="+17"/>
        <source>download again</source>
        <translation>neu laden</translation>
    </message>
    <message>
        <location filename="../Unit1/ending_notices.cpp" line="+59"/>
        <source>Show in folder</source>
        <translation>Im Ordner zeigen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Download failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Download complete</source>
        <translation>Download abgeschlossen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>%n downloads complete</source>
        <translation>
            <numerusform>%n Download abgeschlossen</numerusform>
            <numerusform>%n Downloads abgeschlossen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n downloads failed</source>
        <translation>
            <numerusform>%n Download fehlgeschlagen</numerusform>
            <numerusform>%n Downloads fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n downloads ended</source>
        <translation>
            <numerusform>%n Download beendet</numerusform>
            <numerusform>%n Downloads beendet</numerusform>
        </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 complete, %2 failed</source>
        <translation>%1 abgeschlossen, %2 fehlgeschlagen</translation>
    </message>
    <message numerus="yes">
        <location line="+4"/>
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weiterer</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../Unit1/queue_note.cpp" line="+35"/>
        <source>%1 was damaged (%2); it is kept as %3</source>
        <translation>%1 war beschädigt (%2); aufbewahrt als %3</translation>
    </message>
    <message>
        <location filename="../Unit1/Unit1_queue.cpp" line="+22"/>
        <source>details...</source>
        <translation>Details...</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>filter by name</source>
        <translation>nach Namen filtern</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Filter the downloads by name</source>
        <translation>Die Downloads nach Namen filtern</translation>
    </message>
    <message>
        <location filename="../Unit1/clipboard_watch.cpp" line="+19"/>
        <source>Copied address</source>
        <translation>Kopierte Adresse</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>queue it?</source>
        <translation>einreihen?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Queue the copied address</source>
        <translation>Die kopierte Adresse einreihen</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>copied: %1</source>
        <translation>kopiert: %1</translation>
    </message>
    <message>
        <location filename="../Unit1/close_question.cpp" line="+14"/>
        <source>Downloads are running. Stop them, or keep downloading in the background?</source>
        <translation>Downloads laufen. Sollen sie anhalten oder im Hintergrund weiterlaufen?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Downloads are running. Stop them and quit?</source>
        <translation>Downloads laufen. Sollen sie anhalten und das Programm beendet werden?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>In the background the icon in the tray shows the progress; a click on it opens the window.</source>
        <translation>Im Hintergrund zeigt das Symbol im Infobereich den Fortschritt; ein Klick darauf öffnet das Fenster.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop downloads</source>
        <translation>Downloads anhalten</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Keep downloading</source>
        <translation>Weiterladen</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Remember my choice</source>
        <translation>Meine Wahl merken</translation>
    </message>
    <message>
        <location filename="../Unit1/Unit1_everyday.cpp" line="+18"/>
        <source>li&amp;mit speed to %1 KB/s</source>
        <translation>Geschwindigkeit &amp;begrenzen auf %1 KB/s</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>li&amp;mit speed (set in settings)</source>
        <translation>Geschwindigkeit &amp;begrenzen (in den Einstellungen festlegen)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;watch the clipboard</source>
        <translation>Zwischenablage be&amp;obachten</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>keep only the au&amp;dio</source>
        <translation>Nur den To&amp;n behalten</translation>
    </message>
</context>
<context>
    <name>zephyra::TForm2</name>
    <message>
        <location filename="../Unit2/Unit2.cpp" line="+26"/>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Quality to save</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>large</source>
        <translation>groß</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>medium</source>
        <translation>mittel</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>small</source>
        <translation>klein</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Make info file for each file</source>
        <translation>Infodatei je Datei</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Execute file after download</source>
        <translation>Nach Download öffnen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Rename files to original title</source>
        <translation>Originaltitel als Name</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Download list of files</source>
        <translation>Dateiliste laden</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Maximum number of active downloads</source>
        <translation>Höchstzahl aktiver Downloads</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Maximum number of downloads from page</source>
        <translation>Höchstzahl Downloads je Seite</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+85"/>
        <source></source>
        <translation></translation>
    </message>
    <message>
        <location line="-77"/>
        <source>Speed limit (KB/s):</source>
        <translation>Höchsttempo (KB/s):</translation>
    </message>
    <message>
        <location line="+83"/>
        <source>%1: a whole number from %2 to %3</source>
        <translation>%1: eine ganze Zahl von %2 bis %3</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1 a whole number from 0 to %2</source>
        <translation>%1 eine ganze Zahl von 0 bis %2</translation>
    </message>
</context>
<context>
    <name>zephyra::TForm3</name>
    <message>
        <location filename="../Unit3/Unit3.cpp" line="+35"/>
        <source>already downloaded</source>
        <translation>bereits heruntergeladen</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Download list</source>
        <translation>Downloadliste</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>select all</source>
        <translation>alle an</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>unselect all</source>
        <translation>alle aus</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location filename="../Unit3/Unit3_streams.cpp" line="+15"/>
        <source>choose stream...</source>
        <translation>Stream wählen...</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>audio only</source>
        <translation>nur Ton</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>chosen stream</source>
        <translation>gewählter Stream</translation>
    </message>
</context>
<context>
    <name>zephyra::TrayKeeper</name>
    <message numerus="yes">
        <location filename="../Unit1/tray_keeper.cpp" line="+14"/>
        <source>%n downloading</source>
        <translation>
            <numerusform>%n Download läuft</numerusform>
            <numerusform>%n Downloads laufen</numerusform>
        </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, %1 %</source>
        <translation>, %1 %</translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%n waiting</source>
        <translation>
            <numerusform>%n wartet</numerusform>
            <numerusform>%n warten</numerusform>
        </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No downloads running</source>
        <translation>Keine Downloads laufen</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Open Zephyra</source>
        <translation>Zephyra öffnen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Stop downloads and quit</source>
        <translation>Downloads anhalten und beenden</translation>
    </message>
</context>
<context>
    <name>zephyra::WindowVendorUi</name>
    <message>
        <location filename="../Unit1/vendor_glue.cpp" line="+37"/>
        <source>Error try again.</source>
        <translation>Fehler, bitte erneut.</translation>
    </message>
    <message>
        <location line="+90"/>
        <source>update finish.</source>
        <translation>Update fertig.</translation>
    </message>
    <message>
        <location line="-11"/>
        <source>updating...</source>
        <translation>aktualisiere...</translation>
    </message>
    <message>
        <location line="-20"/>
        <source>Update to new version %1</source>
        <translation>Auf Version %1 aktualisieren</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>Version %1 is available</source>
        <translation>Version %1 ist verfügbar</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Please restart the application.</source>
        <translation>Bitte starten Sie das Programm neu.</translation>
    </message>
</context>
<context>
    <name>zephyra::main</name>
    <message>
        <location filename="../app/Zephyra.cpp" line="+30"/>
        <source>Zephyra is already running</source>
        <translation>Zephyra läuft bereits</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zephyra can&apos;t lock its settings store</source>
        <translation>Zephyra kann seine Einstellungen nicht sperren</translation>
    </message>
</context>
</TS>
