<html>
<head>
<meta name="page" content="maintenance">
</head>
<body class='maintenance'>
<h1><?cs var:localize("maint.title") ?></h1>
<form class='restore' method="post" action="webadmin" enctype="multipart/form-data">
<input type="hidden" name="action" value="config_restore">
<fieldset><legend><?cs var:localize("maint.restore") ?></legend>
<label for="config-file"><?cs var:localize("maint.config_file") ?></label>
<input type="file" id="config-file" name="config-file">
</fieldset>
<button type="submit" id="restore"><?cs var:localize("maint.restore_button") ?></button>
</form>
<form class='upgrade' method="post" action="webadmin" enctype="multipart/form-data">
<input type="hidden" name="action" value="upgrade_handler">
<fieldset><legend><?cs var:localize("maint.upgrade") ?></legend>
<label class='check'><input type="radio" id="optprotocol-upload" name="optprotocol" value="down" checked> <?cs var:localize("maint.upload") ?></label>
<label for="firmware-upgrade-file"><?cs var:localize("maint.image_file") ?></label>
<input type="file" id="firmware-upgrade-file" name="firmware-upgrade-file">
<label class='check'><input type="radio" id="optprotocol-tftp" name="optprotocol" value="up"> <?cs var:localize("maint.by_tftp") ?></label>
<label for="firmwareRestore"><?cs var:localize("maint.tftp_file") ?></label>
<input type="text" id="firmwareRestore" name="firmwareRestore" maxlength="128">
<label for="firmwareServerip"><?cs var:localize("maint.tftp_server") ?></label>
<input type="text" id="firmwareServerip" name="firmwareServerip" maxlength="253">
</fieldset>
<button type="submit" id="upgrade"><?cs var:localize("maint.upgrade_button") ?></button>
</form>
<form class='reset-reboot' method="post" action="webadmin">
<input type="hidden" name="action" value="reset_reboot">
<fieldset><legend><?cs var:localize("maint.reset_reboot") ?></legend>
<button type="submit" id="reset-configuration" name="reset-configuration" value="1"><?cs var:localize("maint.reset") ?></button>
<button type="submit" id="reboot-system" name="reboot-system" value="1"><?cs var:localize("maint.reboot") ?></button>
</fieldset>
</form>
<p><a id="reboot-countdown" href="webadmin?action=rebootCountdown"><?cs var:localize("maint.countdown_page") ?></a></p>
</body>
</html>
