<html>
<head>
<meta name="page" content="password">
</head>
<body class='password'>
<h1><?cs var:localize("password.title") ?></h1>
<?cs if:update_password ?><p class='message' role='status'><?cs var:html_escape(update_password) ?></p><?cs /if ?>
<?cs if:device.system.password_initialized == "0" ?><p class='warning'><?cs var:localize("password.factory_in_use") ?></p><?cs /if ?>
<form class='password' method="post" action="webadmin">
<input type="hidden" name="action" value="changepassword">
<input type="hidden" name="changepassword" value="1">
<fieldset><legend><?cs var:localize("password.change") ?></legend>
<label for="currentpassword"><?cs var:localize("password.current") ?></label>
<input type="password" id="currentpassword" name="currentpassword" autocomplete="current-password">
<label for="adminpassword"><?cs var:localize("password.new") ?></label>
<input type="password" id="adminpassword" name="adminpassword" autocomplete="new-password">
<label for="adminpasswordconfirm"><?cs var:localize("password.confirm") ?></label>
<input type="password" id="adminpasswordconfirm" name="adminpasswordconfirm" autocomplete="new-password">
<label class='check'><input type="checkbox" id="passwdinitialized" name="passwdinitialized" value="up"> <?cs var:localize("password.restore") ?></label>
</fieldset>
<button type="submit" name="save" value="password"><?cs var:localize("password.save") ?></button>
</form>
</body>
</html>
