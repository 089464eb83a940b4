<html>
<head>
<meta name="page" content="security">
</head>
<body class='security'>
<?cs def:check_box(id, field, current, label) ?><label class='check'><input type="checkbox" id="<?cs var:id ?>" name="<?cs var:field ?>"<?cs if:current == "on" ?> checked<?cs /if ?>> <?cs var:localize(label) ?></label>
<?cs /def ?>
<?cs set:sec.mode = selected_mode ?>
<?cs if:sec.mode == "" ?><?cs set:sec.mode = "plain_text" ?><?cs /if ?>
<h1><?cs var:localize("security.title") ?></h1>
<form class='security' method="post" action="webadmin">
<input type="hidden" name="action" value="security_settings">
<fieldset><legend><?cs var:localize("security.mode_legend") ?></legend>
<label for="security_mode"><?cs var:localize("security.mode") ?></label>
<select id="security_mode" name="security_mode">
<?cs each:m = Features.security.modes ?><option value="<?cs var:html_escape(m.keyword) ?>"<?cs if:name(m) == sec.mode ?> selected<?cs /if ?>><?cs var:localize("security.mode." + name(m)) ?></option>
<?cs /each ?></select>
<button type="submit" id="change_mode_view" name="change_mode_view" value="1"><?cs var:localize("security.show") ?></button>
<?cs if:?si_mode_change && si_mode_change != "" ?><?cs set:sec.isolation = si_mode_change ?><?cs else ?><?cs set:sec.isolation = device.radio_s.wlan0.station_isolation ?><?cs /if ?>
<label class='check'><input type="checkbox" id="station_isolation" name="security.station-isolation" value="on"<?cs if:sec.isolation == "on" ?> checked<?cs /if ?>> <?cs var:localize("security.station_isolation") ?></label>
</fieldset>
<?cs if:sec.mode == "static_wep" ?>
<fieldset class='static-wep'><legend><?cs var:localize("security.authentication") ?></legend>
<?cs call:check_box("open-system", "radio_bss.open-system-authentication", device.bss_s.wlan0bssvap0.open_system_authentication, "security.open_system") ?>
<?cs call:check_box("shared-key", "radio_bss.shared-key-authentication", device.bss_s.wlan0bssvap0.shared_key_authentication, "security.shared_key") ?>
</fieldset>
<?cs /if ?>
<?cs if:sec.mode == "wpa_personal" || sec.mode == "wpa_enterprise" ?>
<fieldset class='wpa'><legend><?cs var:localize("security.wpa") ?></legend>
<?cs call:check_box("wpa-allowed", "wpa-allowed", device.bss_s.wlan0bssvap0.wpa_allowed, "security.wpa_allowed") ?>
<?cs call:check_box("wpa2-allowed", "wpa2-allowed", device.bss_s.wlan0bssvap0.wpa2_allowed, "security.wpa2_allowed") ?>
<?cs call:check_box("wpa-cipher-tkip", "wpa-cipher-tkip", device.bss_s.wlan0bssvap0.wpa_cipher_tkip, "security.tkip") ?>
<?cs call:check_box("wpa-cipher-ccmp", "wpa-cipher-ccmp", device.bss_s.wlan0bssvap0.wpa_cipher_ccmp, "security.ccmp") ?>
<?cs call:check_box("rsn-preauthentication", "rsn-preauthentication", device.bss_s.wlan0bssvap0.rsn_preauthentication, "security.preauth") ?>
<?cs if:sec.mode == "wpa_personal" ?>
<label for="wpa-personal-key"><?cs var:localize("security.key") ?></label>
<input type="password" id="wpa-personal-key" name="wpa-personal-key" maxlength="63" autocomplete="off" value="<?cs if:string.length(device.service_set_s.wlan0.wpa_personal_key) ?>@unchanged@<?cs /if ?>">
<?cs /if ?>
</fieldset>
<?cs /if ?>
<?cs if:sec.mode == "wpa_enterprise" || sec.mode == "dot1x" ?>
<fieldset class='radius'><legend><?cs var:localize("security.radius") ?></legend>
<label class='check'><input type="checkbox" id="use-internal-radius" name="use-internal-radius" value="on"<?cs if:device.bss_s.wlan0bssvap0.radius_ip == "127.0.0.1" ?> checked<?cs /if ?>> <?cs var:localize("security.internal_radius") ?></label>
<label for="radius-ip"><?cs var:localize("security.radius_ip") ?></label>
<input type="text" id="radius-ip" name="radius-ip" value="<?cs var:html_escape(device.bss_s.wlan0bssvap0.radius_ip) ?>">
<label for="radius-key"><?cs var:localize("security.radius_key") ?></label>
<input type="password" id="radius-key" name="radius-key" autocomplete="off" value="<?cs if:string.length(device.bss_s.wlan0bssvap0.radius_key) ?>@unchanged@<?cs /if ?>">
<?cs call:check_box("radius-accounting", "radius-accounting", device.bss_s.wlan0bssvap0.radius_accounting, "security.accounting") ?>
</fieldset>
<?cs /if ?>
<button type="submit" id="update_settings" name="update_settings" value="1"><?cs var:localize("security.apply") ?></button>
</form>
<p class='current'><?cs var:localize("security.current") ?> <span id='current-mode'><?cs var:html_escape(device.service_set_s.wlan0.security) ?></span></p>
</body>
</html>
