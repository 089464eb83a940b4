<html>
<head>
<meta name="page" content="vwn">
</head>
<body class='vwn'>
<?cs def:on_off(id, field, current, label) ?><label for="<?cs var:id ?>"><?cs var:localize(label) ?></label>
<select id="<?cs var:id ?>" name="<?cs var:field ?>">
<option value="on"<?cs if:current == "on" ?> selected<?cs /if ?>><?cs var:localize("vwn.on") ?></option>
<option value="off"<?cs if:current != "on" ?> selected<?cs /if ?>><?cs var:localize("vwn.off") ?></option>
</select>
<?cs /def ?>
<?cs def:box(id, field, current, label) ?><label class='check'><input type="checkbox" id="<?cs var:id ?>" name="<?cs var:field ?>" value="on"<?cs if:current == "on" ?> checked<?cs /if ?>> <?cs var:localize(label) ?></label>
<?cs /def ?>
<h1><?cs var:localize("vwn.title") ?></h1>
<?cs if:profile_number_string ?><p><a id="all-networks" href="webadmin?action=vwn"><?cs var:localize("vwn.all") ?></a></p><?cs /if ?>
<form class='grs' method="post" action="webadmin">
<input type="hidden" name="action" value="vwn">
<fieldset><legend><?cs var:localize("vwn.global_radius") ?></legend>
<?cs call:on_off("grs-global-settings", "grs.global-settings", device.global_radius_server.global_settings, "vwn.global_settings") ?>
<label for="grs-radius-ip"><?cs var:localize("vwn.radius_ip") ?></label>
<input type="text" id="grs-radius-ip" name="grs.radius-ip" value="<?cs var:html_escape(device.global_radius_server.radius_ip) ?>">
<label for="grs-radius-key"><?cs var:localize("vwn.radius_key") ?></label>
<input type="password" id="grs-radius-key" name="grs.radius-key" autocomplete="off" value="<?cs if:string.length(device.global_radius_server.radius_key) ?>@unchanged@<?cs /if ?>">
<?cs call:on_off("grs-radius-accounting", "grs.radius-accounting", device.global_radius_server.radius_accounting, "vwn.accounting") ?>
</fieldset>
<button type="submit"><?cs var:localize("vwn.apply") ?></button>
</form>
<?cs each:r = device.radio_s ?><?cs /each ?>
<?cs loop:ri = #0, #1, #1 ?><?cs set:vwn.r = "wlan" + ri ?>
<form class='vaps' id="vaps-<?cs var:vwn.r ?>" method="post" action="webadmin">
<input type="hidden" name="action" value="vwn">
<input type="hidden" name="radios.myselected-radio" value="<?cs var:vwn.r ?>">
<h2><?cs var:localize("vwn.radio:" + vwn.r) ?></h2>
<table class='vaps'>
<tr><th><?cs var:localize("vwn.vap") ?></th><th><?cs var:localize("vwn.state") ?></th><th><?cs var:localize("vwn.vlan") ?></th><th><?cs var:localize("vwn.ssid") ?></th><th><?cs var:localize("vwn.broadcast") ?></th><th><?cs var:localize("vwn.security") ?></th><th><?cs var:localize("vwn.key") ?></th></tr>
<?cs each:v = device.vap_s ?><?cs if:v.radio == vwn.r && v.name != "vap0" ?><?cs set:vwn.n = string.slice(v.name, 3, 4) ?><?cs set:vwn.f = vwn.r + "vlans." + vwn.n ?><?cs set:vwn.id = vwn.r + "-" + vwn.n ?><?cs set:vwn.bss = vwn.r + "bssvap" + vwn.n ?><?cs set:vwn.ss = vwn.r + "vap" + vwn.n ?>
<?cs if:!profile_number_string || vwn.n == profile_number_string ?>
<tr id="vap-<?cs var:vwn.id ?>">
<td><a href="webadmin?action=vwn&amp;profile_number=<?cs var:url_escape(vwn.n) ?>"><?cs var:html_escape(v.name) ?></a><input type="hidden" name="<?cs var:vwn.f ?>.bss.status" value="1"><input type="hidden" name="<?cs var:vwn.f ?>.bss.row" value="<?cs var:vwn.n ?>"><input type="hidden" name="<?cs var:vwn.f ?>.bss.mac-acl-auth-type" value="<?cs var:html_escape(device.bss_s[vwn.bss].mac_acl_auth_type) ?>"></td>
<td><select id="hstatus-<?cs var:vwn.id ?>" name="<?cs var:vwn.f ?>.bss.hstatus"><option value="up"<?cs if:v.status == "up" ?> selected<?cs /if ?>><?cs var:localize("vwn.on") ?></option><option value="down"<?cs if:v.status != "up" ?> selected<?cs /if ?>><?cs var:localize("vwn.off") ?></option></select></td>
<td><input type="text" id="vlan-<?cs var:vwn.id ?>" name="<?cs var:vwn.f ?>.interface.vlan-id" size="4" value="<?cs var:html_escape(v.vlan_id) ?>"></td>
<td><input type="text" id="ssid-<?cs var:vwn.id ?>" name="<?cs var:vwn.f ?>.interface.ssid" maxlength="32" value="<?cs var:html_escape(device.service_set_s[vwn.ss].ssid) ?>"></td>
<td><select id="ibs-<?cs var:vwn.id ?>" name="<?cs var:vwn.f ?>.bss.ignore-broadcast-ssid"><option value="off"<?cs if:device.bss_s[vwn.bss].ignore_broadcast_ssid != "on" ?> selected<?cs /if ?>><?cs var:localize("vwn.broadcast_on") ?></option><option value="on"<?cs if:device.bss_s[vwn.bss].ignore_broadcast_ssid == "on" ?> selected<?cs /if ?>><?cs var:localize("vwn.broadcast_off") ?></option></select></td>
<td><select id="security-<?cs var:vwn.id ?>" name="<?cs var:vwn.f ?>.security"><?cs each:m = Features.security.modes ?><option value="<?cs var:m.keyword ?>"<?cs if:m.keyword == device.service_set_s[vwn.ss].security ?> selected<?cs /if ?>><?cs var:localize("security.mode." + name(m)) ?></option><?cs /each ?></select>
<?cs call:box("wpa-" + vwn.id, vwn.f + ".wpa-allowed", device.bss_s[vwn.bss].wpa_allowed, "vwn.wpa") ?><?cs call:box("wpa2-" + vwn.id, vwn.f + ".wpa2-allowed", device.bss_s[vwn.bss].wpa2_allowed, "vwn.wpa2") ?><?cs call:box("tkip-" + vwn.id, vwn.f + ".wpa-cipher-tkip", device.bss_s[vwn.bss].wpa_cipher_tkip, "vwn.tkip") ?><?cs call:box("ccmp-" + vwn.id, vwn.f + ".wpa-cipher-ccmp", device.bss_s[vwn.bss].wpa_cipher_ccmp, "vwn.ccmp") ?></td>
<td><input type="password" id="key-<?cs var:vwn.id ?>" name="<?cs var:vwn.f ?>.wpa-personal-key" autocomplete="off" value="<?cs if:string.length(device.service_set_s[vwn.ss].wpa_personal_key) ?>@unchanged@<?cs /if ?>"></td>
</tr>
<?cs /if ?><?cs /if ?><?cs /each ?>
</table>
<button type="submit"><?cs var:localize("vwn.apply") ?></button>
</form>
<?cs /loop ?>
</body>
</html>
