<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>orvanta::AboutDialog</name>
    <message>
        <source>About program</source>
        <translation>Über das Programm</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Copyright © 2026 the Orvanta developers</source>
        <translation>Copyright © 2026 die Orvanta-Entwickler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>orvanta::AccessibleNames</name>
    <message>
        <source>Scene video</source>
        <translation>Szenenvideo</translation>
    </message>
    <message>
        <source>Scene position</source>
        <translation>Position in der Szene</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Source video</source>
        <translation>Quellvideo</translation>
    </message>
    <message>
        <source>Source position</source>
        <translation>Position im Quellvideo</translation>
    </message>
    <message>
        <source>Scene frame</source>
        <translation>Einzelbild der Szene</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>Einzelbild</translation>
    </message>
    <message>
        <source>Scene table page</source>
        <translation>Seite der Szenentabelle</translation>
    </message>
    <message>
        <source>Table page</source>
        <translation>Tabellenseite</translation>
    </message>
    <message>
        <source>Scene map</source>
        <translation>Szenenkarte</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Face following the pointer</source>
        <translation>Gesicht, das dem Mauszeiger folgt</translation>
    </message>
    <message>
        <source>More menus</source>
        <translation>Weitere Menüs</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
</context>
<context>
    <name>orvanta::ActiveScene</name>
    <message>
        <source>This scene has no clip</source>
        <translation>Diese Szene hat keinen Clip</translation>
    </message>
</context>
<context>
    <name>orvanta::Composition</name>
    <message>
        <source>The database &quot;%1&quot; no longer exists. It was removed from the recent files.</source>
        <translation>Die Datenbank „%1“ existiert nicht mehr. Sie wurde aus den zuletzt geöffneten Dateien entfernt.</translation>
    </message>
    <message>
        <source>The find text finds no scenes; there is nothing to export.</source>
        <translation>Der Suchtext findet keine Szenen; es gibt nichts zu exportieren.</translation>
    </message>
</context>
<context>
    <name>orvanta::FieldCheck</name>
    <message>
        <source>A number from -90 to 90, with . or ,</source>
        <translation>Eine Zahl von -90 bis 90, mit . oder ,</translation>
    </message>
    <message>
        <source>A number from -180 to 180, with . or ,</source>
        <translation>Eine Zahl von -180 bis 180, mit . oder ,</translation>
    </message>
    <message>
        <source>Seconds: a number from 0, with . or ,</source>
        <translation>Sekunden: eine Zahl ab 0, mit . oder ,</translation>
    </message>
    <message>
        <source>A whole number</source>
        <translation>Eine ganze Zahl</translation>
    </message>
    <message>
        <source>A date as 2024-03-09</source>
        <translation>Ein Datum wie 2024-03-09</translation>
    </message>
    <message>
        <source>A time as 14:05:00</source>
        <translation>Eine Uhrzeit wie 14:05:00</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Scene</source>
        <translation>Szene</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Breitengrad</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Längengrad</translation>
    </message>
    <message>
        <source>Persons</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
</context>
<context>
    <name>orvanta::FormatDuration</name>
    <message>
        <source>(%1 sec)</source>
        <translation>(%1 s)</translation>
    </message>
</context>
<context>
    <name>orvanta::FrameInspector</name>
    <message>
        <source>Frame %1 / %2</source>
        <translation>Bild %1 / %2</translation>
    </message>
</context>
<context>
    <name>orvanta::FrameServerChannel</name>
    <message>
        <source>the frame server is not running</source>
        <translation>der Bildserver läuft nicht</translation>
    </message>
    <message>
        <source>the frame server gave no answer</source>
        <translation>der Bildserver hat nicht geantwortet</translation>
    </message>
    <message>
        <source>the frame server stopped</source>
        <translation>der Bildserver wurde beendet</translation>
    </message>
    <message>
        <source>Can&apos;t run Pellux!
%1</source>
        <translation>Pellux kann nicht gestartet werden!
%1</translation>
    </message>
</context>
<context>
    <name>orvanta::FramesPage</name>
    <message>
        <source>The frame server stopped again; choose the scene again to retry.</source>
        <translation>Der Bildserver wurde erneut beendet; wählen Sie die Szene noch einmal, um es erneut zu versuchen.</translation>
    </message>
    <message>
        <source>The frame server stopped; it is being started again.</source>
        <translation>Der Bildserver wurde beendet; er wird neu gestartet.</translation>
    </message>
    <message>
        <source>Copy frame</source>
        <translation>Bild kopieren</translation>
    </message>
    <message>
        <source>Save frame as PNG...</source>
        <translation>Bild als PNG speichern…</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Ganz</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Erste</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorherige</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächste</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Letzte</translation>
    </message>
    <message>
        <source>Opening...</source>
        <translation>Wird geöffnet…</translation>
    </message>
    <message>
        <source>Can&apos;t open the clip: %1</source>
        <translation>Der Clip kann nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>Can&apos;t open the clip</source>
        <translation>Der Clip kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>All frames: %1</source>
        <translation>Bilder insgesamt: %1</translation>
    </message>
    <message>
        <source>Read error</source>
        <translation>Lesefehler</translation>
    </message>
    <message>
        <source>Frame size %1 x %2 is too large</source>
        <translation>Die Bildgröße %1 x %2 ist zu groß</translation>
    </message>
    <message>
        <source>Can&apos;t show the frame: the frame memory could not be mapped</source>
        <translation>Das Bild kann nicht angezeigt werden: Der Bildspeicher konnte nicht eingeblendet werden</translation>
    </message>
    <message>
        <source>Can&apos;t show the frame: the picture has no room for row %1 of %2</source>
        <translation>Das Bild kann nicht angezeigt werden: Für Zeile %1 von %2 ist im Bild kein Platz</translation>
    </message>
    <message>
        <source>Can&apos;t save %1: %2</source>
        <translation>%1 kann nicht gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>orvanta::GraphLifecycle</name>
    <message>
        <source>Can&apos;t play &quot;%1&quot;: %2</source>
        <translation>„%1“ kann nicht abgespielt werden: %2</translation>
    </message>
    <message>
        <source>GStreamer could not decode it</source>
        <translation>GStreamer konnte die Datei nicht dekodieren</translation>
    </message>
    <message>
        <source>GStreamer could not open it</source>
        <translation>GStreamer konnte die Datei nicht öffnen</translation>
    </message>
    <message>
        <source>GStreamer&apos;s playbin would not go to PLAYING</source>
        <translation>Das playbin-Element von GStreamer ließ sich nicht in den Zustand PLAYING versetzen</translation>
    </message>
</context>
<context>
    <name>orvanta::HelpCommands</name>
    <message>
        <source>The manual is missing:
%1</source>
        <translation>Das Handbuch fehlt:
%1</translation>
    </message>
    <message>
        <source>No address is set for the on-line help (setting OnlineHelpAddress).</source>
        <translation>Für die Online-Hilfe ist keine Adresse eingestellt (Einstellung OnlineHelpAddress).</translation>
    </message>
</context>
<context>
    <name>orvanta::MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;New scene database from videos...</source>
        <translation>&amp;Neue Szenendatenbank aus Videos…</translation>
    </message>
    <message>
        <source>&amp;Export to HTML</source>
        <translation>Als HTML &amp;exportieren</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Fenster</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Scenes list</source>
        <translation>&amp;Szenenliste</translation>
    </message>
    <message>
        <source>Scene &amp;description</source>
        <translation>Szenen&amp;beschreibung</translation>
    </message>
    <message>
        <source>Scene &amp;map</source>
        <translation>Szenen&amp;karte</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Manual</source>
        <translation>&amp;Handbuch</translation>
    </message>
    <message>
        <source>O&amp;n-line help</source>
        <translation>&amp;Online-Hilfe</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber Orvanta</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>Rückgängig: %1</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>Wiederherstellen: %1</translation>
    </message>
    <message>
        <source>Scene video</source>
        <translation>Szenenvideo</translation>
    </message>
    <message>
        <source>Scene images</source>
        <translation>Szenenbilder</translation>
    </message>
    <message>
        <source>Scene images table</source>
        <translation>Bildtabelle der Szene</translation>
    </message>
    <message>
        <source>Source video</source>
        <translation>Quellvideo</translation>
    </message>
    <message>
        <source>Export &amp;scenes as...</source>
        <translation>&amp;Szenen exportieren als…</translation>
    </message>
    <message>
        <source>(read-only)</source>
        <translation>(schreibgeschützt)</translation>
    </message>
</context>
<context>
    <name>orvanta::MapBridge</name>
    <message>
        <source>The map cannot be loaded: %1 cannot be reached. Is this computer offline?</source>
        <translation>Die Karte kann nicht geladen werden: %1 ist nicht erreichbar. Ist dieser Computer offline?</translation>
    </message>
</context>
<context>
    <name>orvanta::MapPage</name>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Date, time</source>
        <translation>Datum, Uhrzeit</translation>
    </message>
    <message>
        <source>Scene type</source>
        <translation>Szenentyp</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Persons</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Scene %1 has no location: right-click the map and choose Set location to place it.</source>
        <translation>Szene %1 hat keinen Ort: Klicken Sie mit der rechten Maustaste auf die Karte und wählen Sie „Ort hier festlegen“, um sie zu platzieren.</translation>
    </message>
</context>
<context>
    <name>orvanta::MapPageFile</name>
    <message>
        <source>Can&apos;t write map page file: the workspace has no file name for it</source>
        <translation>Die Kartenseite kann nicht geschrieben werden: Der Arbeitsordner hat keinen Dateinamen dafür</translation>
    </message>
    <message>
        <source>Can&apos;t write map page file %1: %2</source>
        <translation>Die Kartenseite %1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>orvanta::NewDatabaseDialog</name>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>New scene database from videos</source>
        <translation>Neue Szenendatenbank aus Videos</translation>
    </message>
    <message>
        <source>Add videos...</source>
        <translation>Videos hinzufügen…</translation>
    </message>
    <message>
        <source>Add folder...</source>
        <translation>Ordner hinzufügen…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>a new file, or a scene database to add to</source>
        <translation>eine neue Datei oder eine Szenendatenbank zum Ergänzen</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Auswählen…</translation>
    </message>
    <message>
        <source>Cut at fixed lengths instead of by content:</source>
        <translation>In feste Längen statt nach Inhalt schneiden:</translation>
    </message>
    <message>
        <source> lines</source>
        <translation> Zeilen</translation>
    </message>
    <message>
        <source>Videos:</source>
        <translation>Videos:</translation>
    </message>
    <message>
        <source>Scene database:</source>
        <translation>Szenendatenbank:</translation>
    </message>
    <message>
        <source>Shortest scene:</source>
        <translation>Kürzeste Szene:</translation>
    </message>
    <message>
        <source>Longest scene:</source>
        <translation>Längste Szene:</translation>
    </message>
    <message>
        <source>Clip height at most:</source>
        <translation>Clip-Höhe höchstens:</translation>
    </message>
    <message>
        <source>Make scenes</source>
        <translation>Szenen erstellen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Looking for videos...</source>
        <translation>Videos werden gesucht…</translation>
    </message>
    <message>
        <source>%1 videos added.</source>
        <translation>%1 Videos hinzugefügt.</translation>
    </message>
    <message>
        <source>No video files in %1.</source>
        <translation>Keine Videodateien in %1.</translation>
    </message>
    <message>
        <source>what was added</source>
        <translation>dem Hinzugefügten</translation>
    </message>
    <message>
        <source>Those videos are in the list already.</source>
        <translation>Diese Videos stehen bereits in der Liste.</translation>
    </message>
    <message>
        <source>Add videos</source>
        <translation>Videos hinzufügen</translation>
    </message>
    <message>
        <source>Add the videos of a folder</source>
        <translation>Die Videos eines Ordners hinzufügen</translation>
    </message>
    <message>
        <source>Starting...</source>
        <translation>Wird gestartet…</translation>
    </message>
    <message>
        <source>Stopping; the scenes written so far stay in the database...</source>
        <translation>Wird angehalten; die bisher geschriebenen Szenen bleiben in der Datenbank…</translation>
    </message>
    <message>
        <source>Video %1 of %2: %3</source>
        <translation>Video %1 von %2: %3</translation>
    </message>
    <message>
        <source>Video %1: finding scenes, %2 of %3 s; %4</source>
        <translation>Video %1: Szenen werden gesucht, %2 von %3 s; %4</translation>
    </message>
    <message>
        <source>Video %1: scene %2 of %3 %4; %5</source>
        <translation>Video %1: Szene %2 von %3 %4; %5</translation>
    </message>
    <message>
        <source>already there</source>
        <translation>bereits vorhanden</translation>
    </message>
    <message>
        <source>written</source>
        <translation>geschrieben</translation>
    </message>
    <message>
        <source>Skipped %1: %2</source>
        <translation>Übersprungen: %1: %2</translation>
    </message>
    <message>
        <source>%1 scenes written, %2 already there</source>
        <translation>%1 Szenen geschrieben, %2 bereits vorhanden</translation>
    </message>
    <message>
        <source>, %1 skipped</source>
        <translation>, %1 übersprungen</translation>
    </message>
    <message>
        <source>Done: %1.</source>
        <translation>Fertig: %1.</translation>
    </message>
    <message>
        <source>Stopped: %1.</source>
        <translation>Angehalten: %1.</translation>
    </message>
    <message>
        <source>Nothing could be done.</source>
        <translation>Es konnte nichts getan werden.</translation>
    </message>
    <message>
        <source>The scene maker failed.</source>
        <translation>Der Szenenschnitt ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>%1.
Open the scene database %2 now?</source>
        <translation>%1.
Die Szenendatenbank %2 jetzt öffnen?</translation>
    </message>
    <message>
        <source>New scene database</source>
        <translation>Neue Szenendatenbank</translation>
    </message>
    <message>
        <source>none: the scenes are found by their content</source>
        <translation>keine: die Szenen werden nach ihrem Inhalt gefunden</translation>
    </message>
    <message>
        <source>Cuts from a file...</source>
        <translation>Schnitte aus einer Datei…</translation>
    </message>
    <message>
        <source>By content</source>
        <translation>Nach Inhalt</translation>
    </message>
    <message>
        <source>Cut list:</source>
        <translation>Schnittliste:</translation>
    </message>
    <message>
        <source>Cuts from a file</source>
        <translation>Schnitte aus einer Datei</translation>
    </message>
    <message>
        <source>Cut lists (*.csv *.txt *.tsv);;All files (*)</source>
        <translation>Schnittlisten (*.csv *.txt *.tsv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>A cut list is for one video: keep one video in the list.</source>
        <translation>Eine Schnittliste gilt für ein Video: Lassen Sie nur ein Video in der Liste.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>orvanta::PlaybackGraph</name>
    <message>
        <source>GStreamer could not be initialised</source>
        <translation>GStreamer konnte nicht initialisiert werden</translation>
    </message>
    <message>
        <source>GStreamer could not make its &quot;playbin&quot; element</source>
        <translation>GStreamer konnte sein Element „playbin“ nicht erzeugen</translation>
    </message>
    <message>
        <source>GStreamer could not make its &quot;appsink&quot; element for the picture</source>
        <translation>GStreamer konnte sein Element „appsink“ für das Bild nicht erzeugen</translation>
    </message>
    <message>
        <source>GStreamer could not make a sound output element</source>
        <translation>GStreamer konnte kein Element für die Tonausgabe erzeugen</translation>
    </message>
</context>
<context>
    <name>orvanta::PlayerControls</name>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Normal speed</source>
        <translation>Normale Geschwindigkeit</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
</context>
<context>
    <name>orvanta::QtDialogs</name>
    <message>
        <source>Also make web-playable copies (WebM) and poster pictures</source>
        <translation>Auch im Web abspielbare Kopien (WebM) und Vorschaubilder erstellen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>%1
%2 of %3</source>
        <translation>%1
%2 von %3</translation>
    </message>
</context>
<context>
    <name>orvanta::ReportBuilder</name>
    <message>
        <source>Orvanta Report</source>
        <translation>Orvanta-Bericht</translation>
    </message>
    <message>
        <source>Scene</source>
        <translation>Szene</translation>
    </message>
    <message>
        <source>Date, time</source>
        <translation>Datum, Uhrzeit</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Persons</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
</context>
<context>
    <name>orvanta::ReportExport</name>
    <message>
        <source>Cannot create file %1: %2</source>
        <translation>Die Datei %1 kann nicht erstellt werden: %2</translation>
    </message>
    <message>
        <source>Writing the scene clips</source>
        <translation>Die Szenenclips werden geschrieben</translation>
    </message>
    <message>
        <source>Can&apos;t read video data from file</source>
        <translation>Die Videodaten können nicht aus der Datei gelesen werden</translation>
    </message>
    <message>
        <source>%1 clips were not written; the report&apos;s links to them lead nowhere:
</source>
        <translation>%1 Clips wurden nicht geschrieben; die Verweise des Berichts auf sie führen ins Leere:
</translation>
    </message>
    <message>
        <source>Making web-playable copies</source>
        <translation>Im Web abspielbare Kopien werden erstellt</translation>
    </message>
    <message>
        <source>Can&apos;t make web-playable copies of %1 of %2 clips:
%3</source>
        <translation>Von %1 der %2 Clips können keine im Web abspielbaren Kopien erstellt werden:
%3</translation>
    </message>
</context>
<context>
    <name>orvanta::SceneDescriptionWindow</name>
    <message>
        <source>Id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Scene</source>
        <translation>Szene</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Breitengrad</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Längengrad</translation>
    </message>
    <message>
        <source>Persons</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Scene description</source>
        <translation>Szenenbeschreibung</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Feld</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Save changes</source>
        <translation>Änderungen speichern</translation>
    </message>
    <message>
        <source>Delete record</source>
        <translation>Eintrag löschen</translation>
    </message>
    <message>
        <source>Scene description *</source>
        <translation>Szenenbeschreibung *</translation>
    </message>
    <message>
        <source>No scene is open to save.</source>
        <translation>Es ist keine Szene zum Speichern geöffnet.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>

%1 (id %2)</source>
        <translation>

%1 (ID %2)</translation>
    </message>
    <message>
        <source>Delete record?</source>
        <translation>Eintrag löschen?</translation>
    </message>
    <message>
        <source>No scene is open to delete.</source>
        <translation>Es ist keine Szene zum Löschen geöffnet.</translation>
    </message>
    <message>
        <source>Not what this field takes: %1. Save asks before storing it as text.</source>
        <translation>Nicht, was dieses Feld aufnimmt: %1. Speichern fragt, bevor es als Text gespeichert wird.</translation>
    </message>
</context>
<context>
    <name>orvanta::SceneExport</name>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>EDL (*.edl)</source>
        <translation>EDL (*.edl)</translation>
    </message>
    <message>
        <source>MLT project (*.mlt)</source>
        <translation>MLT-Projekt (*.mlt)</translation>
    </message>
    <message>
        <source>MP4 video files (*.mp4)</source>
        <translation>MP4-Videodateien (*.mp4)</translation>
    </message>
    <message>
        <source>WebM video files (*.webm)</source>
        <translation>WebM-Videodateien (*.webm)</translation>
    </message>
    <message>
        <source>Export %1 chosen scenes as</source>
        <translation>%1 gewählte Szenen exportieren als</translation>
    </message>
    <message>
        <source>Export %1 found scenes as</source>
        <translation>%1 gefundene Szenen exportieren als</translation>
    </message>
    <message>
        <source>Export all %1 scenes as</source>
        <translation>Alle %1 Szenen exportieren als</translation>
    </message>
    <message>
        <source>Writing the video files</source>
        <translation>Die Videodateien werden geschrieben</translation>
    </message>
    <message>
        <source>Exporting the scenes</source>
        <translation>Die Szenen werden exportiert</translation>
    </message>
    <message>
        <source>Cannot export the scenes to %1:
%2</source>
        <translation>Die Szenen können nicht nach %1 exportiert werden:
%2</translation>
    </message>
    <message>
        <source>The export was cancelled; nothing was written.</source>
        <translation>Der Export wurde abgebrochen; nichts wurde geschrieben.</translation>
    </message>
    <message>
        <source>The export was cancelled. %1 of %2 scenes were written as video files into %3; nothing is left of the scene at hand.</source>
        <translation>Der Export wurde abgebrochen. %1 von %2 Szenen wurden als Videodateien in %3 geschrieben; von der gerade bearbeiteten Szene bleibt nichts zurück.</translation>
    </message>
    <message>
        <source>%1 of %2 scenes were written as video files into %3.</source>
        <translation>%1 von %2 Szenen wurden als Videodateien in %3 geschrieben.</translation>
    </message>
    <message>
        <source>%1 of %2 scenes were written to %3.</source>
        <translation>%1 von %2 Szenen wurden nach %3 geschrieben.</translation>
    </message>
    <message>
        <source>Scenes whose source video was not found are cut from their own clips, written into %1.</source>
        <translation>Szenen, deren Quellvideo nicht gefunden wurde, sind aus ihren eigenen Clips geschnitten, die in %1 geschrieben wurden.</translation>
    </message>
    <message>
        <source>Left out:</source>
        <translation>Ausgelassen:</translation>
    </message>
</context>
<context>
    <name>orvanta::SceneFilter</name>
    <message>
        <source>%1 of %2 scenes</source>
        <translation>%1 von %2 Szenen</translation>
    </message>
</context>
<context>
    <name>orvanta::SceneGrid</name>
    <message>
        <source>N</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Scene</source>
        <translation>Szene</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Breitengrad</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Längengrad</translation>
    </message>
    <message>
        <source>Persons</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
</context>
<context>
    <name>orvanta::SceneHistory</name>
    <message>
        <source>Save of scene %1</source>
        <translation>Speichern von Szene %1</translation>
    </message>
    <message>
        <source>Delete of scene %1</source>
        <translation>Löschen von Szene %1</translation>
    </message>
    <message>
        <source>Scene %1 is no longer in the database; nothing was changed</source>
        <translation>Szene %1 ist nicht mehr in der Datenbank; es wurde nichts geändert</translation>
    </message>
    <message>
        <source>Scene %1 was changed by another program since (%2); nothing was changed</source>
        <translation>Szene %1 wurde seitdem von einem anderen Programm geändert (%2); es wurde nichts geändert</translation>
    </message>
    <message>
        <source>Scene %1 came back as scene %2: another scene has taken the id %1 meanwhile.</source>
        <translation>Szene %1 wurde als Szene %2 wiederhergestellt: Eine andere Szene hat die ID %1 inzwischen übernommen.</translation>
    </message>
</context>
<context>
    <name>orvanta::SceneMapWindow</name>
    <message>
        <source>Scene map</source>
        <translation>Szenenkarte</translation>
    </message>
    <message>
        <source>&amp;Map type</source>
        <translation>&amp;Kartentyp</translation>
    </message>
    <message>
        <source>&amp;Roadmap</source>
        <translation>&amp;Straßenkarte</translation>
    </message>
    <message>
        <source>&amp;Satellite</source>
        <translation>S&amp;atellit</translation>
    </message>
    <message>
        <source>&amp;Hybrid</source>
        <translation>&amp;Hybrid</translation>
    </message>
    <message>
        <source>&amp;Terrain</source>
        <translation>&amp;Gelände</translation>
    </message>
    <message>
        <source>Set location of scene %1 here</source>
        <translation>Ort von Szene %1 hier festlegen</translation>
    </message>
</context>
<context>
    <name>orvanta::ScenePage</name>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Duration: %1 sec</source>
        <translation>Dauer: %1 s</translation>
    </message>
</context>
<context>
    <name>orvanta::SceneSession</name>
    <message>
        <source>Save changes to scene %1?</source>
        <translation>Änderungen an Szene %1 speichern?</translation>
    </message>
    <message>
        <source>%1 has not ended yet; nothing was saved</source>
        <translation>%1 ist noch nicht beendet; es wurde nichts gespeichert</translation>
    </message>
    <message>
        <source>Scene %1 was changed by another program since it was shown. Save over it?</source>
        <translation>Szene %1 wurde seit der Anzeige von einem anderen Programm geändert. Trotzdem speichern?</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>The file holds no readable scene table:
%1

%2</source>
        <translation>Die Datei enthält keine lesbare Szenentabelle:
%1

%2</translation>
    </message>
    <message>
        <source>Can&apos;t read information</source>
        <translation>Die Informationen können nicht gelesen werden</translation>
    </message>
    <message>
        <source>Can&apos;t open file
%1: %2</source>
        <translation>Die Datei kann nicht geöffnet werden
%1: %2</translation>
    </message>
    <message>
        <source>Can&apos;t read video data from file

The clip of scene %1 could not be read: %2</source>
        <translation>Die Videodaten können nicht aus der Datei gelesen werden

Der Clip von Szene %1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Saving scene %1...</source>
        <translation>Szene %1 wird gespeichert…</translation>
    </message>
    <message>
        <source>No scene is open to save.</source>
        <translation>Es ist keine Szene zum Speichern geöffnet.</translation>
    </message>
    <message>
        <source>%1; nothing was saved</source>
        <translation>%1; es wurde nichts gespeichert</translation>
    </message>
    <message>
        <source>The scene was not found in the database; nothing was saved</source>
        <translation>Die Szene wurde in der Datenbank nicht gefunden; es wurde nichts gespeichert</translation>
    </message>
    <message>
        <source>The save cannot be undone: %1</source>
        <translation>Das Speichern kann nicht rückgängig gemacht werden: %1</translation>
    </message>
    <message>
        <source>Deleting scene %1...</source>
        <translation>Szene %1 wird gelöscht…</translation>
    </message>
    <message>
        <source>No scene is open to delete.</source>
        <translation>Es ist keine Szene zum Löschen geöffnet.</translation>
    </message>
    <message>
        <source>The scene was not found in the database; nothing was deleted</source>
        <translation>Die Szene wurde in der Datenbank nicht gefunden; es wurde nichts gelöscht</translation>
    </message>
    <message>
        <source>%1; nothing was deleted</source>
        <translation>%1; es wurde nichts gelöscht</translation>
    </message>
    <message>
        <source>Undoing %1...</source>
        <translation>%1 wird rückgängig gemacht…</translation>
    </message>
    <message>
        <source>Redoing %1...</source>
        <translation>%1 wird wiederhergestellt…</translation>
    </message>
    <message>
        <source>Can&apos;t undo %1:
%2</source>
        <translation>%1 kann nicht rückgängig gemacht werden:
%2</translation>
    </message>
    <message>
        <source>Can&apos;t redo %1:
%2</source>
        <translation>%1 kann nicht wiederhergestellt werden:
%2</translation>
    </message>
    <message>
        <source>%1 is read-only: nothing can be saved, deleted or undone in it.</source>
        <translation>%1 ist schreibgeschützt: darin kann nichts gespeichert, gelöscht oder rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Store &apos;%1&apos; as text in %2?

%3.</source>
        <translation>&apos;%1&apos; als Text in %2 speichern?

%3.</translation>
    </message>
</context>
<context>
    <name>orvanta::ScenesListWindow</name>
    <message>
        <source>Scenes list</source>
        <translation>Szenenliste</translation>
    </message>
    <message>
        <source>Sort by Id</source>
        <translation>Nach ID sortieren</translation>
    </message>
    <message>
        <source>Sort by Scene</source>
        <translation>Nach Szene sortieren</translation>
    </message>
    <message>
        <source>Sort by Priority</source>
        <translation>Nach Priorität sortieren</translation>
    </message>
    <message>
        <source>Sort by Date, Time</source>
        <translation>Nach Datum, Uhrzeit sortieren</translation>
    </message>
    <message>
        <source>Sort by Time</source>
        <translation>Nach Uhrzeit sortieren</translation>
    </message>
    <message>
        <source>Sort by Location</source>
        <translation>Nach Ort sortieren</translation>
    </message>
    <message>
        <source>Sort by Persons</source>
        <translation>Nach Personen sortieren</translation>
    </message>
    <message>
        <source>Sort by File, Position</source>
        <translation>Nach Datei, Position sortieren</translation>
    </message>
    <message>
        <source>Sort by Duration</source>
        <translation>Nach Dauer sortieren</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Erste</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorherige</translation>
    </message>
    <message>
        <source>View info</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Show map</source>
        <translation>Karte</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächste</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Letzte</translation>
    </message>
    <message>
        <source>Find scenes (Ctrl+F)</source>
        <translation>Szenen suchen (Strg+F)</translation>
    </message>
    <message>
        <source>Scene databases (*.db *.sqlite *.sqlite3 *.db3);;All files (*)</source>
        <translation>Szenendatenbanken (*.db *.sqlite *.sqlite3 *.db3);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>An export is reading the open database; &quot;%1&quot; can be opened when it is done.</source>
        <translation>Ein Export liest gerade die geöffnete Datenbank; „%1“ kann geöffnet werden, sobald er fertig ist.</translation>
    </message>
    <message>
        <source>Scenes list (read-only)</source>
        <translation>Szenenliste (schreibgeschützt)</translation>
    </message>
</context>
<context>
    <name>orvanta::SectoJob</name>
    <message>
        <source>The scene maker %1 cannot be started: %2</source>
        <translation>Der Szenenschnitt %1 kann nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>The scene maker ended on signal %1.</source>
        <translation>Der Szenenschnitt wurde durch Signal %1 beendet.</translation>
    </message>
    <message>
        <source>The scene maker ended.</source>
        <translation>Der Szenenschnitt wurde beendet.</translation>
    </message>
</context>
<context>
    <name>orvanta::SectoRecord</name>
    <message>
        <source>about %1 s left</source>
        <translation>noch etwa %1 s</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>noch etwa %1 min</translation>
    </message>
    <message>
        <source>about %1 h %2 min left</source>
        <translation>noch etwa %1 h %2 min</translation>
    </message>
</context>
<context>
    <name>orvanta::SourcePage</name>
    <message>
        <source>Where is %1?</source>
        <translation>Wo ist %1?</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Duration: %1</source>
        <translation>Dauer: %1</translation>
    </message>
</context>
<context>
    <name>orvanta::TablesPage</name>
    <message>
        <source>Scale</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Ganz</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Spalten</translation>
    </message>
    <message>
        <source>Rows</source>
        <translation>Zeilen</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Erste</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorherige</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächste</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Letzte</translation>
    </message>
    <message>
        <source>Making 1 page...</source>
        <translation>1 Seite wird erstellt…</translation>
    </message>
    <message>
        <source>Making %1 pages...</source>
        <translation>%1 Seiten werden erstellt…</translation>
    </message>
    <message>
        <source>Page %1 of %2 made</source>
        <translation>Seite %1 von %2 erstellt</translation>
    </message>
</context>
<context>
    <name>orvanta::UiBoundary</name>
    <message>
        <source>An unexpected failure stopped the last command. Orvanta goes on.</source>
        <translation>Ein unerwarteter Fehler hat den letzten Befehl abgebrochen. Orvanta läuft weiter.</translation>
    </message>
</context>
<context>
    <name>orvanta::VideoFiles</name>
    <message>
        <source>Videos (%1);;All files (*)</source>
        <translation>Videos (%1);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>orvanta::VideoPage</name>
    <message>
        <source>No sound output</source>
        <translation>Keine Tonausgabe</translation>
    </message>
    <message>
        <source>Position: %1</source>
        <translation>Position: %1</translation>
    </message>
</context>
<context>
    <name>orvanta::VisualStyle</name>
    <message>
        <source>Can&apos;t load the visual style &quot;%1&quot;: %2</source>
        <translation>Der visuelle Stil „%1“ kann nicht geladen werden: %2</translation>
    </message>
    <message>
        <source>&amp;Desktop style</source>
        <translation>&amp;Stil der Arbeitsumgebung</translation>
    </message>
    <message>
        <source>Look like the other programs of the desktop</source>
        <translation>Wie die anderen Programme der Arbeitsumgebung aussehen</translation>
    </message>
</context>
</TS>
