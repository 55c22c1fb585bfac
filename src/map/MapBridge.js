// Runs in every map page before the page's own scripts. Once the page has made its map, marker
// clicks and right-clicks go to the window over the web channel, and the current scene's marker
// is drawn so that it stands out. The page templates stay as they are: the keyless page leaves
// its map and markers in globals; the map service's page makes them inside initMap, which is
// wrapped before the service's script can call it.
(function () {
  'use strict';
  var bridge = null;
  var waiting = [];
  var page = null;  // {mark: function (index)} once the page's map is known
  var marked = false;

  function send(call) {
    if (bridge) call(bridge); else waiting.push(call);
  }

  function markCurrent() {
    if (!bridge || !page || marked) return;
    marked = true;
    if (bridge.currentMarker >= 0) page.mark(bridge.currentMarker);
  }

  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.orvanta;
    waiting.splice(0).forEach(function (call) { call(bridge); });
    markCurrent();
    if (document.readyState != 'loading') noteNoLocation();
  });

  // The page of a scene without coordinates has no map: it says so.
  function noteNoLocation() {
    if (!bridge || document.getElementById('map') || !document.body) return;
    if (document.getElementById('orvanta-no-location')) return;
    var note = document.createElement('p');
    note.id = 'orvanta-no-location';
    note.style.font = '14px sans-serif';
    note.style.margin = '16px';
    note.textContent = bridge.currentScene
        ? 'Scene ' + bridge.currentScene + ' has no location: a latitude and longitude in its ' +
          'description put it on the map.'
        : 'No scene is open.';
    document.body.appendChild(note);
  }

  // Without the network the map's tiles (or the map service's script) never come and the page
  // stays grey: it says why instead. Resource errors do not bubble, so they are caught on the way
  // down. A tile that loads later (the network is back) takes the note away.
  var tileLoaded = false;
  function noteOffline(host) {
    if (tileLoaded) return;
    send(function (b) {
      if (tileLoaded || !document.body || document.getElementById('orvanta-offline')) return;
      var note = document.createElement('div');
      note.id = 'orvanta-offline';
      note.setAttribute('role', 'alert');
      note.style.cssText = 'position: absolute; top: 12px; left: 50%; transform: translateX(-50%);' +
          ' z-index: 10000; max-width: 80%; padding: 8px 12px; font: 14px sans-serif;' +
          ' background: #fff8e1; color: #222; border: 1px solid #c9a227; border-radius: 4px;' +
          ' box-shadow: 0 1px 4px rgba(0, 0, 0, 0.3); pointer-events: none;';
      note.textContent = b.offlineNote.replace('%1', host);
      document.body.appendChild(note);
    });
  }
  function hostOf(address) {
    try { return new URL(address).host; } catch (e) { return address; }
  }
  window.addEventListener('error', function (e) {
    var element = e.target;
    if (!element || !element.tagName) return;
    if (element.tagName == 'IMG' && element.classList.contains('leaflet-tile'))
      noteOffline(hostOf(element.src));
    else if (element.tagName == 'SCRIPT' && /^https?:/.test(element.src))
      noteOffline(hostOf(element.src));
  }, true);
  window.addEventListener('load', function (e) {
    var element = e.target;
    if (!element || element.tagName != 'IMG' || !element.classList.contains('leaflet-tile')) return;
    tileLoaded = true;
    var note = document.getElementById('orvanta-offline');
    if (note) note.remove();
  }, true);

  function attachLeaflet(map, markers) {
    markers.forEach(function (marker, index) {
      marker.on('click', function () { send(function (b) { b.markerClicked(index); }); });
    });
    map.on('contextmenu', function (e) {
      send(function (b) { b.mapRightClicked(e.latlng.lat, e.latlng.lng); });
    });
    var style = document.createElement('style');
    style.textContent = '.orvanta-current-scene { background: #e0201b; border: 3px solid #fff;' +
        ' border-radius: 50%; box-shadow: 0 0 6px rgba(0, 0, 0, 0.7); }';
    document.head.appendChild(style);
    page = {mark: function (index) {
      var marker = markers[index];
      if (!marker) return;
      marker.setIcon(L.divIcon({className: 'orvanta-current-scene', iconSize: [20, 20]}));
      marker.setZIndexOffset(1000);
      // A ring on the map itself, so that the place shows while the marker is in a cluster.
      L.circleMarker(marker.getLatLng(), {radius: 16, color: '#e0201b', weight: 3, fill: false,
                                         interactive: false, className: 'orvanta-current-ring'})
          .addTo(map);
    }};
    markCurrent();
  }

  function attachMapService(maps, map, markers) {
    markers.forEach(function (marker, index) {
      marker.addListener('click', function () { send(function (b) { b.markerClicked(index); }); });
    });
    map.addListener('rightclick', function (e) {
      send(function (b) { b.mapRightClicked(e.latLng.lat(), e.latLng.lng()); });
    });
    page = {mark: function (index) {
      var marker = markers[index];
      if (!marker) return;
      marker.setIcon({path: maps.SymbolPath.CIRCLE, scale: 10, fillColor: '#e0201b',
                      fillOpacity: 1, strokeColor: '#ffffff', strokeWeight: 3});
      marker.setZIndex(1000000);
    }};
    markCurrent();
  }

  // initMap keeps its map and markers to itself: while it runs, the service's constructors hand
  // every object they make to the bridge as well.
  function wrapInitMap() {
    var plain = window.initMap;
    var wrapped = function () {
      var maps = window.google && google.maps;
      if (!maps) return plain.apply(this, arguments);
      var PlainMap = maps.Map, PlainMarker = maps.Marker, made = [], theMap = null;
      maps.Map = function (element, options) {
        theMap = new PlainMap(element, options);
        return theMap;
      };
      maps.Map.prototype = PlainMap.prototype;
      maps.Marker = function (options) {
        var marker = new PlainMarker(options);
        made.push(marker);
        return marker;
      };
      maps.Marker.prototype = PlainMarker.prototype;
      try {
        return plain.apply(this, arguments);
      } finally {
        maps.Map = PlainMap;
        maps.Marker = PlainMarker;
        if (theMap) attachMapService(maps, theMap, made);
      }
    };
    wrapped.orvantaBridge = true;
    window.initMap = wrapped;
  }

  // The page's inline script defines initMap; the service's async script can only call it in a
  // later task, after the mutation records of the parsed script element are delivered.
  var watcher = new MutationObserver(function () {
    if (typeof window.initMap == 'function' && !window.initMap.orvantaBridge) {
      wrapInitMap();
      watcher.disconnect();
    }
  });
  watcher.observe(document, {childList: true, subtree: true});

  document.addEventListener('DOMContentLoaded', function () {
    watcher.disconnect();
    if (typeof window.initMap == 'function' && !window.initMap.orvantaBridge) wrapInitMap();
    if (window.L && window.map instanceof L.Map && window.sceneMarkers && window.scenes)
      attachLeaflet(window.map, window.sceneMarkers);
    noteNoLocation();
  });
})();
