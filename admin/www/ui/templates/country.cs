<html>
<head>
<meta name="page" content="country">
</head>
<body class='country'>
<h1><?cs var:localize("tools.country_title") ?></h1>
<p><?cs var:localize("tools.current_country") ?>: <span id="current-country"><?cs var:html_escape(device.system.country) ?></span></p>
<form class='country' method="post" action="webadmin">
<input type="hidden" name="action" value="basic_settings_handler">
<fieldset><legend><?cs var:localize("tools.country") ?></legend>
<input type="text" id="countrycode" name="countrycode" maxlength="2" pattern="[a-z][a-z]" value="<?cs var:html_escape(device.system.country) ?>">
</fieldset>
<button type="submit" id="apply-country"><?cs var:localize("tools.apply") ?></button>
</form>
<form class='address' method="post" action="webadmin">
<input type="hidden" name="action" value="basic_settings_handler">
<fieldset><legend><?cs var:localize("tools.static_ip") ?></legend>
<input type="text" id="static-ip-update" name="static-ip-update" maxlength="15" value="<?cs var:html_escape(device.management.static_ip) ?>">
<label class='check'><input type="checkbox" id="dhcp-server-status" name="dhcp-server-status" value="1"> <?cs var:localize("tools.dhcp_around") ?></label>
</fieldset>
<button type="submit" id="apply-address"><?cs var:localize("tools.apply") ?></button>
</form>
</body>
</html>
