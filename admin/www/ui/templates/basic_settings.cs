<html>
<head>
<meta name="page" content="basic_settings">
</head>
<body class='basic-settings'>
<h1><?cs var:localize("basic.title") ?></h1>
<?cs if:error.password.current ?><p class='error' id='error-current'><?cs var:localize("basic.wrong_current") ?></p><?cs /if ?>
<?cs if:error.password.notconfirmed ?><p class='error' id='error-notconfirmed'><?cs var:localize("basic.not_confirmed") ?></p><?cs /if ?>
<?cs if:error.password.illegal ?><p class='error' id='error-illegal'><?cs var:html_escape(error.password.illegal) ?></p><?cs /if ?>
<?cs if:error.password.unchanged || device.system.password_initialized == "0" ?><p class='warning' id='warning-factory'><?cs var:localize("basic.factory_in_use") ?></p><?cs /if ?>
<form class='basic' method="post" action="webadmin">
<input type="hidden" name="action" value="basic_settings">
<input type="hidden" name="updatesettings" value="1">
<fieldset><legend><?cs var:localize("basic.network") ?></legend>
<label for="ssid"><?cs var:localize("basic.ssid") ?></label>
<input type="text" id="ssid" name="ssid" maxlength="32" value="<?cs var:html_escape(device.service_set_s.wlan0.ssid) ?>">
</fieldset>
<fieldset><legend><?cs var:localize("basic.password") ?></legend>
<label for="currentpassword"><?cs var:localize("basic.current") ?></label>
<input type="password" id="currentpassword" name="currentpassword" autocomplete="current-password">
<label for="adminpassword"><?cs var:localize("basic.new") ?></label>
<input type="password" id="adminpassword" name="adminpassword" value="@unchanged@" autocomplete="new-password">
<label for="adminpasswordconfirm"><?cs var:localize("basic.confirm") ?></label>
<input type="password" id="adminpasswordconfirm" name="adminpasswordconfirm" value="@unchanged@" autocomplete="new-password">
</fieldset>
<button type="submit" name="save" value="basic"><?cs var:localize("basic.save") ?></button>
</form>
</body>
</html>
